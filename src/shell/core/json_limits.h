#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/core/result.h"

namespace shell {

inline constexpr size_t maxJsonBytes = 1024 * 1024;
inline constexpr int maxJsonDepth = 64;

// Parses call arguments from the page, refusing oversized or deeply nested text before the parser sees it.
Result<nlohmann::json> parseBoundedJson(std::string_view text);

}  // namespace shell
