#pragma once

namespace app {

// Registers the extensions, builds the context on its worker thread and runs the shell; never returns.
[[noreturn]] void runApplication();

}  // namespace app
