/*
 * Decides whether an absolute path falls inside a scope of allow and deny glob patterns anchored
 * at an open resource directory. The path is first brought to a tested form (a link replaced by
 * its target, the existing part canonical) or to an entry form (the folder canonical, the last
 * name kept). It is then cut into its components below the directory's canonical path. It is
 * admitted when no deny pattern and at least one allow pattern match those components; failing to
 * form, or lying outside the directory, refuses it.
 */
#include "shell/core/path_scope.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "shell/core/glob.h"
#include "shell/core/path_text.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

bool anyMatches(const std::vector<std::string>& patterns, const std::vector<std::string>& components) {
  // The views point into `components`, which outlives this call.
  const std::vector<std::string_view> subject(components.begin(), components.end());
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return componentsMatch(pathComponents(pattern), subject);
  });
}

std::optional<fs::path> admitted(const ResolvedPathScope& scope, const std::optional<fs::path>& form) {
  if (!form) return std::nullopt;
  // The comparison is by whole components against the canonical root: "/res/docs" lies below
  // "/res", but "/resources" does not.
  std::optional<std::vector<std::string>> below = componentsBelow(scope.root->path(), *form);
  // Deny wins over allow, and an empty allow list admits nothing.
  if (!below || anyMatches(scope.deny, *below) || !anyMatches(scope.allow, *below)) return std::nullopt;
  return form;
}

}  // namespace

ResolvedPathScope resolvePathScope(const PathScope& scope, const fs::path& resourceDir) {
  return resolvePathScope(scope, RootDirectory::open(resourceDir));
}

ResolvedPathScope resolvePathScope(const PathScope& scope, std::shared_ptr<const RootDirectory> root) {
  return {std::move(root), scope.allow, scope.deny};
}

std::optional<fs::path> testedForm(const fs::path& path) {
  std::error_code error;
  fs::path target = path;
  // Only the final name is read as a link here; links further up are resolved by weakly_canonical.
  if (fs::is_symlink(path, error)) {
    fs::path link = fs::read_symlink(path, error);
    if (error) return std::nullopt;
    // A relative target is taken from the link's folder: link "/r/a/l" pointing to "../b" gives
    // "/r/a/../b", which is made canonical below.
    target = link.is_absolute() ? link : path.parent_path() / link;
  }
  // weakly_canonical resolves what exists and keeps the rest as written, so a file not yet created
  // can still be tested.
  fs::path form = fs::weakly_canonical(target, error);
  if (error) return std::nullopt;
  return form;
}

std::optional<fs::path> entryForm(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  // A final "/" names the same entry.
  if (!normal.has_filename()) normal = normal.parent_path();
  // The filesystem root has no parent to resolve and is returned as it is.
  if (normal == normal.root_path()) return normal;
  std::error_code error;
  // Only the folder is resolved, so a link as the last name stays that name: "/r/a/link" keeps
  // "link" wherever it points.
  fs::path folder = fs::weakly_canonical(normal.parent_path(), error);
  if (error) return std::nullopt;
  return folder / normal.filename();
}

std::optional<fs::path> admittedPath(const ResolvedPathScope& scope, const fs::path& path) {
  // Relative paths are refused outright, never resolved against the working directory.
  if (!path.is_absolute()) return std::nullopt;
  return admitted(scope, testedForm(path));
}

std::optional<fs::path> admittedEntry(const ResolvedPathScope& scope, const fs::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  return admitted(scope, entryForm(path));
}

bool scopeAdmits(const ResolvedPathScope& scope, const fs::path& path) {
  return admittedPath(scope, path).has_value();
}

}  // namespace shell
