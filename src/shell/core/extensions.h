#pragma once

namespace shell {

// Extensions the shell knows how to provide; each brings its own operations and scope.
inline constexpr const char* linkOpenerExtension = "LinkOpener";
inline constexpr const char* fileAccessExtension = "FileAccess";

}  // namespace shell
