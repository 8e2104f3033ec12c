#pragma once

#include "shell/core/http.h"
#include "shell/core/path_scope.h"

namespace shell {

// Answers one asset URL. `request.path` is what follows the asset endpoint, still percent-encoded:
// one absolute file path as one URI component. A file inside `scope` is served with its content type,
// byte ranges and the page origin as the one origin allowed to read it; anything else is a bare 403
// or 404 with an empty body. Synchronous (it opens and sniffs the file): run it off the main thread.
HttpResponse handleAssetRequest(const HttpRequest& request, const ResolvedPathScope& scope);

}  // namespace shell
