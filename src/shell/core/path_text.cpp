/*
 * Path text helpers for scope checks. They turn every "\" into "/" while keeping the resource
 * directory's own name untouched, spot ".." components, and list the components of a path that lie
 * below a root.
 */
#include "shell/core/path_text.h"

#include <algorithm>

#include "shell/core/glob.h"

namespace shell {

namespace {

std::string withForwardSlashes(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

}  // namespace

std::string withForwardSlashesBelow(const std::filesystem::path& folder, std::string_view path) {
  const std::string& kept = folder.native();
  // The folder is kept only as a whole leading component: with folder "/r", "/r\a" becomes "/r/a",
  // while "/rx\a" is converted in full.
  if (!path.starts_with(kept)) return withForwardSlashes(path);
  const std::string_view below = path.substr(kept.size());
  if (!below.empty() && below.front() != '/' && below.front() != '\\') return withForwardSlashes(path);
  return kept + withForwardSlashes(below);
}

bool hasParentReference(std::string_view path) {
  const std::vector<std::string_view> components = pathComponents(path);
  return std::find(components.begin(), components.end(), "..") != components.end();
}

std::optional<std::vector<std::string>> componentsBelow(const std::filesystem::path& root,
                                                        const std::filesystem::path& path) {
  // std::mismatch walks both component lists together; the root must be used up for the path to
  // lie below it, so "/a/bc" is not below "/a/b".
  auto [rootAt, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  if (rootAt != root.end()) return std::nullopt;
  std::vector<std::string> below;
  for (; pathAt != path.end(); ++pathAt) {
    // Empty components, as from a trailing separator, are skipped; the root itself yields an empty
    // list.
    if (!pathAt->empty()) below.push_back(pathAt->string());
  }
  return below;
}

}  // namespace shell
