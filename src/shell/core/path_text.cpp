#include "shell/core/path_text.h"

#include <algorithm>

#include "shell/core/glob.h"

namespace shell {

std::string withForwardSlashes(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

bool hasParentReference(std::string_view path) {
  const std::vector<std::string_view> components = pathComponents(path);
  return std::find(components.begin(), components.end(), "..") != components.end();
}

}  // namespace shell
