#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace shell::gtk {

// Loads the start page again when the view's web process ends unasked (a crash, the memory limit), so
// the window never stays on its last picture without answering; the page goes on from its last save. A
// second end within a minute of the last one is a fatal failure of the shell.
void reloadAfterCrash(WebKitWebView* view, const std::string& label, const std::string& startUrl);

}  // namespace shell::gtk
