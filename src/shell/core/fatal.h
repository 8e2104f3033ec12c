#pragma once

#include <string>

namespace shell {

// Prints one line on standard error and ends the process with exit code 101.
[[noreturn]] void fatal(const std::string& message);

}  // namespace shell
