#pragma once

#include <cstdint>

namespace app {

inline constexpr std::uint32_t windowIconSize = 32;

// Raw RGBA pixels of the window icon, decoded from icons/32x32.png at build time.
extern const std::uint8_t windowIconPixels[windowIconSize * windowIconSize * 4];

}  // namespace app
