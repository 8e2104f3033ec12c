// Adapters from WebKit's scheme requests to the core's request and response values.
#include "shell/gtk/gtk_schemes.h"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>

#include "shell/core/asset_url_handler.h"
#include "shell/core/endpoints.h"
#include "shell/core/page_server.h"
#include "shell/core/path_scope.h"
#include "shell/gtk/gtk_worker.h"

namespace shell::gtk {

namespace {

// A status without a case here, such as 500, keeps its number and is sent with the phrase "Error".
const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    default:
      return "Error";
  }
}

HttpRequest toHttpRequest(WebKitURISchemeRequest* request, std::string_view endpoint) {
  HttpRequest value;
  if (const char* method = webkit_uri_scheme_request_get_http_method(request)) value.method = method;
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  // The path is whatever follows the endpoint prefix: the endpoint followed by "/a.png" gives
  // "/a.png". A URI that doesn't begin with the endpoint gets an empty path.
  value.path = uri.starts_with(endpoint) ? std::string(uri.substr(endpoint.size())) : std::string();
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        +[](const char* name, const char* content, gpointer data) {
          // Names and values are copied into the request's own headers while soup walks its list.
          static_cast<std::vector<HttpHeader>*>(data)->push_back({name, content});
        },
        &value.headers);
  }
  return value;
}

void finish(WebKitURISchemeRequest* request, HttpResponse response) {
  g_autoptr(GInputStream) stream = nullptr;
  gint64 length;
  // The length is read before release hands the descriptor to the stream, which closes it when the
  // stream is done.
  if (response.file) {
    length = static_cast<gint64>(response.file->size());
    stream = g_unix_input_stream_new(response.file->release(), TRUE);
  } else {
    length = static_cast<gint64>(response.body.size());
    // The body is copied into the bytes, because response is a local value that is gone once
    // finish returns.
    g_autoptr(GBytes) bytes = g_bytes_new(response.body.data(), response.body.size());
    stream = g_memory_input_stream_new_from_bytes(bytes);
  }
  g_autoptr(WebKitURISchemeResponse) answer = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(answer, response.status, reasonPhrase(response.status));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const HttpHeader& header : response.headers) {
    // A Content-Type header is set as the response's content type and is also kept among the
    // headers that are sent.
    if (g_ascii_strcasecmp(header.name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer, header.value.c_str());
    }
    soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
}

void servePageRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<ShellState*>(data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  // Shown with G_MESSAGES_DEBUG=viewer-page.
  g_log("viewer-page", G_LOG_LEVEL_DEBUG, "serving %s", uri.data());
  // This is the path after the page origin. std::min keeps substr in range, so a URI shorter than
  // the origin gives an empty path.
  std::string_view path = uri.substr(std::min(uri.size(), pageOrigin.size()));
  finish(request, servePage(state->context.assets, state->context.config.contentSecurityPolicy, path));
}

// Disk work runs on a worker thread; the request, held till then, is finished back on the main loop.
void serveAssetRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* scope = static_cast<const ResolvedPathScope*>(data);
  // Shown with G_MESSAGES_DEBUG=viewer-page, as the page's own files are.
  g_log("viewer-page", G_LOG_LEVEL_DEBUG, "serving %s", webkit_uri_scheme_request_get_uri(request));
  // This extra reference keeps the request alive until the reply comes back on the main loop,
  // where it is dropped after finish.
  g_object_ref(request);
  runOnWorker(
      [asked = toHttpRequest(request, assetEndpoint), scope] { return handleAssetRequest(asked, *scope); },
      [request](HttpResponse response) {
        finish(request, std::move(response));
        g_object_unref(request);
      });
}

}  // namespace

void registerSchemes(ShellState& state) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(state.webContext);
  // The names are copied into std::string so the C calls get NUL-terminated strings.
  std::string page(pageScheme), asset(assetScheme);
  // Both schemes count as secure origins, but only asset URLs may also be fetched across origins.
  webkit_security_manager_register_uri_scheme_as_secure(security, page.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, asset.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, asset.c_str());

  // The scope is resolved once, against the resource folder, and belongs to the asset scheme's
  // registration, whose destroy function deletes it.
  auto* scope =
      new ResolvedPathScope(resolvePathScope(state.context.config.assetUrlScope, state.resourceDir));
  // The page handler gets the state with no destroy function, because the state is never freed.
  webkit_web_context_register_uri_scheme(state.webContext, page.c_str(), servePageRequest, &state, nullptr);
  webkit_web_context_register_uri_scheme(
      state.webContext, asset.c_str(), serveAssetRequest, scope,
      +[](gpointer data) { delete static_cast<ResolvedPathScope*>(data); });
}

}  // namespace shell::gtk
