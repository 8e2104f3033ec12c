#pragma once

#include "shell/gtk/gtk_shell_state.h"

namespace shell::gtk {

// Creates the window and its web view from the spec, with the bridge and the extensions' scripts
// injected at document start, and starts loading its page. A hidden window is realized, not shown.
Result<std::unique_ptr<ShellWindow>> createWindow(ShellState& state, const WindowSpec& spec);

}  // namespace shell::gtk
