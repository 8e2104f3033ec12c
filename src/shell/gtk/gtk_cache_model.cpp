// Every page and picture comes from the program itself or the resource directory, so nothing is worth
// keeping after its last use: each composition loads its pictures anew, and a cache would only hold
// the decoded pictures of earlier ones. But while a page loads, the preload scanner fetches its
// scripts and style sheet ahead of the parser; the document-viewer model keeps no resource without a
// user, so each of them would be dropped when it arrived and fetched again when the parser reached it.
// The page's preloads of its thumbnails are still out when its load finishes, but its load event has
// already made the images that take them up, so they are kept.
#include "shell/gtk/gtk_cache_model.h"

#include <algorithm>

namespace shell::gtk {

void cacheWhilePagesLoad(ShellState& state) {
  webkit_web_context_set_cache_model(state.webContext, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
}

void followPageLoads(ShellState& state, WebKitWebView* view) {
  g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* state = static_cast<ShellState*>(data);
        if (event == WEBKIT_LOAD_STARTED) cacheWhilePagesLoad(*state);
        if (event != WEBKIT_LOAD_FINISHED) return;
        bool loading = std::ranges::any_of(
            state->windows, [](const auto& window) { return webkit_web_view_is_loading(window->webView); });
        if (!loading)
          webkit_web_context_set_cache_model(state->webContext, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
      }),
      &state);
}

}  // namespace shell::gtk
