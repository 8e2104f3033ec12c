#pragma once

#include "shell/gtk/gtk_shell_state.h"

namespace shell::gtk {

// Sets the web context's cache model for the start-up loads to come.
void cacheWhilePagesLoad(ShellState& state);

// Keeps the page's files in the memory cache while the view loads its page, and nothing once every
// view has loaded and shown its window (see cacheOnlyWhatIsInUse).
void followPageLoads(ShellState& state, WebKitWebView* view);

// Keeps nothing but what is in use once every view has loaded its page and every window is shown: a
// page shows its window once its first screen's elements are made, and they hold the files they asked
// for, among them preloads that outlive the page's load and would be dropped as they arrive.
void cacheOnlyWhatIsInUse(ShellState& state);

}  // namespace shell::gtk
