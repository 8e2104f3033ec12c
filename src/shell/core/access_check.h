#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/access_policy.h"
#include "shell/core/path_scope.h"
#include "shell/core/result.h"

namespace shell {

// The refusal of a call the policy or the enabled extensions do not allow.
Error commandNotAllowed(std::string_view operation);

// The grant entries of `operation` that admit the caller, or the refusal of commandNotAllowed.
// The labels and `fromServedPage` come from the web view that delivered the call, never from its payload.
Result<std::vector<GrantEntry>> checkCall(const AccessPolicy& policy, std::string_view operation,
                                          std::string_view windowLabel, std::string_view webViewLabel,
                                          bool fromServedPage);

// The file-access extension scope followed by the grant scopes of the matched entries.
PathScope combinedScope(const AccessPolicy& policy, std::span<const GrantEntry> matched);

// The absolute path a file operation may use (its entry form: a final link is tested as the link
// itself, which the operation never follows), or the refusal text. `path` is a plain path or a "file:"
// URL; a relative one is resolved against `baseDirectory`.
Result<std::filesystem::path> checkPath(std::string_view path,
                                        const std::optional<std::filesystem::path>& baseDirectory,
                                        const ResolvedPathScope& scope);

// The URL as parsed and re-serialised, for the opener to use instead of the raw text, or
// "Not allowed to open url <url>" (with " with <program>" when one is named: no pattern names one).
Result<std::string> checkUrl(const UrlScope& scope, std::string_view url,
                             std::optional<std::string_view> program = std::nullopt);

}  // namespace shell
