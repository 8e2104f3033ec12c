#pragma once

#include <string>
#include <string_view>

#include "shell/core/asset_table.h"
#include "shell/core/http.h"

namespace shell {

// Answers every request at the page origin from the asset table; any path the table lacks yields
// the start page. `contentSecurityPolicy` is the configured policy without script sources.
HttpResponse servePage(const AssetTable& assets, std::string_view contentSecurityPolicy,
                       std::string_view requestPath);

// The configured policy with "'self'" and the page's hash sources in its "script-src" directive.
std::string pagePolicy(std::string_view contentSecurityPolicy,
                       const std::vector<std::string_view>& hashSources);

}  // namespace shell
