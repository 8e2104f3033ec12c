#pragma once

#include <optional>
#include <string>

#include "shell/core/app_context.h"

namespace app {

// Builds the context from compiled-in data; the asset table is referenced, never copied.
// Throws std::invalid_argument when a compiled-in value does not parse (a build fault).
shell::AppContext buildAppContext(const shell::AssetTable& assets);

// "MAJOR.MINOR.PATCH" with plain decimal numbers, nothing before, between or after them.
std::optional<shell::Version> parseVersion(const std::string& text);

}  // namespace app
