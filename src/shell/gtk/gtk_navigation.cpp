#include "shell/gtk/gtk_navigation.h"

namespace shell::gtk {

namespace {

// Scheme, host and port of a URL; a blob: URL has the origin of the URL inside it. Empty for a URL
// without a host, whose origin is opaque and so matches no other.
std::string originOf(const char* url) {
  g_autoptr(GUri) uri =
      g_uri_parse(url, GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), nullptr);
  if (!uri) return {};
  if (g_str_equal(g_uri_get_scheme(uri), "blob")) return originOf(g_uri_get_path(uri));
  const char* host = g_uri_get_host(uri);
  if (!host || !*host) return {};
  g_autofree char* origin = g_uri_join(G_URI_FLAGS_ENCODED, g_uri_get_scheme(uri), nullptr, host,
                                       g_uri_get_port(uri), "", nullptr, nullptr);
  return origin;
}

bool staysOn(const std::string& origin, WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return !origin.empty() && originOf(target) == origin;
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer data) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      if (staysOn(*static_cast<const std::string*>(data), decision)) return FALSE;
      break;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      break;
    default:
      return FALSE;  // responses, downloads among them, take WebKit's own course
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void stayOnStartOrigin(WebKitWebView* view, const std::string& startUrl) {
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(decidePolicy), new std::string(originOf(startUrl.c_str())),
      +[](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags(0));
}

}  // namespace shell::gtk
