// Every page and picture comes from the program itself or the resource directory, so nothing is worth
// keeping after its last use: each composition loads its pictures anew, and a cache would only hold
// the decoded pictures of earlier ones. But while the page starts, the preload scanner fetches its
// scripts and style sheet ahead of the parser, and the page preloads its thumbnails before the images
// that show them exist; the document-viewer model keeps no resource without a user, so each of them
// would be dropped when it arrived and fetched again when its user asked for it.
#include "shell/gtk/gtk_cache_model.h"

namespace shell::gtk {

void cacheOnlyWhatIsInUse(ShellState& state) {
  webkit_web_context_set_cache_model(state.webContext, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

}  // namespace shell::gtk
