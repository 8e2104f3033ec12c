#pragma once

#include "shell/gtk/gtk_shell_state.h"

namespace shell::gtk {

// Sets the web context's cache model for the start-up loads to come.
void cacheWhilePagesLoad(ShellState& state);

// Keeps the page's files in the memory cache while the view loads its page, and nothing but what is
// in use once every view has loaded. A file wanted later is fetched again unless something holds it
// by then: start-up reads the settings, shows the window and only then builds the selection screen,
// so the images that take up the thumbnails' preloads are made in the load event, before the load
// finishes, not as the panels are built.
void followPageLoads(ShellState& state, WebKitWebView* view);

}  // namespace shell::gtk
