#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/access_policy.h"

namespace shell {

// A PathScope anchored at the canonical resource directory. The patterns stay relative to `root`, so
// that the folder's own name is never read as a glob nor matched without regard to case: whatever a
// scope admits lies below `root` by whole components.
struct ResolvedPathScope {
  std::filesystem::path root;
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// The scope's patterns anchored at the canonical form of `resourceDir`.
ResolvedPathScope resolvePathScope(const PathScope& scope, const std::filesystem::path& resourceDir);

// The form a path is tested in: a symbolic link replaced by its target, then the part that exists
// made canonical and the rest, not yet existing, kept as written. Nothing when the file system fails.
std::optional<std::filesystem::path> testedForm(const std::filesystem::path& path);

// The tested form of an absolute `path` when no deny pattern and one allow pattern match it.
std::optional<std::filesystem::path> admittedPath(const ResolvedPathScope& scope,
                                                  const std::filesystem::path& path);

// Whether the scope admits `path`, as admittedPath.
bool scopeAdmits(const ResolvedPathScope& scope, const std::filesystem::path& path);

}  // namespace shell
