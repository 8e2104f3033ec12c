#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "shell/core/result.h"

namespace shell {

inline constexpr size_t maxJsonBytes = 1024 * 1024;
inline constexpr int maxJsonDepth = 64;

// Parses JSON text from the page, refusing oversized text or text nested deeper than `maxDepth` before
// the parser sees it.
Result<nlohmann::json> parseBoundedJson(std::string_view text, int maxDepth = maxJsonDepth);

}  // namespace shell
