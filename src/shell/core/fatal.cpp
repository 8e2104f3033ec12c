/*
 * Writes the message with a flushed newline, then exits; std::exit still runs atexit handlers.
 */
#include "shell/core/fatal.h"

#include <cstdlib>
#include <iostream>

namespace shell {

void fatal(const std::string& message) {
  std::cerr << message << std::endl;
  std::exit(101);
}

}  // namespace shell
