#include "shell/core/json_limits.h"

#include <algorithm>

namespace shell {

namespace {

int nestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

Result<nlohmann::json> parseBoundedJson(std::string_view text, int maxDepth) {
  if (text.size() > maxJsonBytes) return Error{"call arguments too large"};
  if (nestingDepth(text) > maxDepth) return Error{"call arguments nested too deeply"};
  // The parser takes a NUL for the end of the text and ignores what follows; JSON never holds one raw.
  if (text.find('\0') != std::string_view::npos) return Error{"call arguments are not valid JSON"};
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return Error{"call arguments are not valid JSON"};
  return value;
}

}  // namespace shell
