#include "shell/core/path_scope.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "shell/core/glob.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

// The components of `path` below `root`, compared byte for byte; nothing when it is not below it.
std::optional<std::vector<std::string>> componentsBelow(const fs::path& root, const fs::path& path) {
  auto [rootAt, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  if (rootAt != root.end()) return std::nullopt;
  std::vector<std::string> below;
  for (; pathAt != path.end(); ++pathAt) {
    if (!pathAt->empty()) below.push_back(pathAt->string());
  }
  return below;
}

bool anyMatches(const std::vector<std::string>& patterns, const std::vector<std::string>& components) {
  const std::vector<std::string_view> subject(components.begin(), components.end());
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return componentsMatch(pathComponents(pattern), subject);
  });
}

}  // namespace

ResolvedPathScope resolvePathScope(const PathScope& scope, const fs::path& resourceDir) {
  std::optional<fs::path> root = testedForm(fs::absolute(resourceDir));
  return {root.value_or(fs::absolute(resourceDir).lexically_normal()), scope.allow, scope.deny};
}

std::optional<fs::path> testedForm(const fs::path& path) {
  std::error_code error;
  fs::path target = path;
  if (fs::is_symlink(path, error)) {
    fs::path link = fs::read_symlink(path, error);
    if (error) return std::nullopt;
    target = link.is_absolute() ? link : path.parent_path() / link;
  }
  fs::path form = fs::weakly_canonical(target, error);
  if (error) return std::nullopt;
  return form;
}

std::optional<fs::path> admittedPath(const ResolvedPathScope& scope, const fs::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  std::optional<fs::path> form = testedForm(path);
  if (!form) return std::nullopt;
  std::optional<std::vector<std::string>> below = componentsBelow(scope.root, *form);
  if (!below || anyMatches(scope.deny, *below) || !anyMatches(scope.allow, *below)) return std::nullopt;
  return form;
}

bool scopeAdmits(const ResolvedPathScope& scope, const fs::path& path) {
  return admittedPath(scope, path).has_value();
}

}  // namespace shell
