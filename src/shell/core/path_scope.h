#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/access_policy.h"
#include "shell/core/root_directory.h"

namespace shell {

// A PathScope anchored at the resource directory, held open. The patterns stay relative to the
// directory's canonical path, so that the folder's own name is never read as a glob nor matched
// without regard to case: whatever a scope admits lies below it by whole components, and is opened
// through its handle.
struct ResolvedPathScope {
  std::shared_ptr<const RootDirectory> root;
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// The scope's patterns anchored at `resourceDir`, which is opened for it.
ResolvedPathScope resolvePathScope(const PathScope& scope, const std::filesystem::path& resourceDir);

// The scope's patterns anchored at a resource directory already open.
ResolvedPathScope resolvePathScope(const PathScope& scope, std::shared_ptr<const RootDirectory> root);

// The form a path is tested in: a symbolic link replaced by its target, then the part that exists
// made canonical and the rest, not yet existing, kept as written. Nothing when the file system fails.
std::optional<std::filesystem::path> testedForm(const std::filesystem::path& path);

// The form of a path whose last name is acted on itself, link or not (a write replaces a link, a
// rename moves it): its folder in canonical form, followed by the last name as written.
std::optional<std::filesystem::path> entryForm(const std::filesystem::path& path);

// The tested form of an absolute `path` when no deny pattern and one allow pattern match it.
std::optional<std::filesystem::path> admittedPath(const ResolvedPathScope& scope,
                                                  const std::filesystem::path& path);

// The entry form of an absolute `path` when no deny pattern and one allow pattern match it.
std::optional<std::filesystem::path> admittedEntry(const ResolvedPathScope& scope,
                                                   const std::filesystem::path& path);

// Whether the scope admits `path`, as admittedPath.
bool scopeAdmits(const ResolvedPathScope& scope, const std::filesystem::path& path);

}  // namespace shell
