#pragma once

#include "shell/gtk/gtk_app.h"

namespace shell::gtk {

// The page's bridge object, for the window with this label.
std::string bridgeScript(const std::string& windowLabel);

// Delivers the bridge's messages from this window's web view to the shell's dispatcher.
void attachCallChannel(ShellState& state, ShellWindow& window, WebKitUserContentManager* content);

// The dispatcher's window operations over the shell's windows, and its worker threads.
std::unique_ptr<CallDispatcher> createDispatcher(ShellState& state);

}  // namespace shell::gtk
