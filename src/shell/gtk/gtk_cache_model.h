#pragma once

#include "shell/gtk/gtk_shell_state.h"

namespace shell::gtk {

// Keeps nothing but what is in use from now on; called as the page shows its window. Until then the web
// context keeps WebKit's default, the web-browser model, which keeps every file. The page's start-up
// shows its window from its load event, after making the images that take up the thumbnails' preloads.
// The load's finishing comes too early: WebKitGTK 2.52 reports it before the load event runs, and a
// change then dropped each thumbnail as it arrived, so its image fetched it again (the page-serving test
// sees each start-up file asked for once, and an entry opened again asking for its picture again).
void cacheOnlyWhatIsInUse(ShellState& state);

}  // namespace shell::gtk
