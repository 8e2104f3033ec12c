#pragma once

#include "shell/gtk/gtk_shell_state.h"

namespace shell::gtk {

// The dispatcher's window operations over the shell's windows, and its worker threads.
std::unique_ptr<CallDispatcher> createDispatcher(ShellState& state);

}  // namespace shell::gtk
