#pragma once

#include "shell/gtk/gtk_shell_state.h"

namespace shell::gtk {

// The page's bridge object, for the window with this label: the bridge's source called with its settings.
std::string bridgeScript(const std::string& windowLabel);

// Delivers the bridge's messages from this window's web view to the shell's dispatcher.
void attachCallChannel(ShellState& state, ShellWindow& window, WebKitUserContentManager* content);

}  // namespace shell::gtk
