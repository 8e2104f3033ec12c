#pragma once

#include "shell/gtk/gtk_shell_state.h"

namespace shell::gtk {

// Sets the web context's cache model for the start-up loads to come.
void cacheWhilePagesLoad(ShellState& state);

// Keeps the page's files in the memory cache while the view loads its page, and nothing once every
// view has loaded.
void followPageLoads(ShellState& state, WebKitWebView* view);

}  // namespace shell::gtk
