#pragma once

#include <cstddef>

namespace shell {

// The most bytes one call moves between the page and the shell: the body of a call, and the content
// of a file read for one. Larger work would stall the bridge and the memory of the web view.
inline constexpr std::size_t maxTransferBytes = 8 * 1024 * 1024;

}  // namespace shell
