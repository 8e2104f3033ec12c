#pragma once

#include "shell/gtk/gtk_shell_state.h"

namespace shell::gtk {

// Registers the page origin and the asset-URL endpoint on the shell's web context.
void registerSchemes(ShellState& state);

}  // namespace shell::gtk
