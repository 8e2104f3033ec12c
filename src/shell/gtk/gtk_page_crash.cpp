/*
 * Reloads a view's start page when its web process ends for any reason other than the shell's own
 * request. Each view carries its own label, start URL and crash guard in a record that is freed
 * with the signal connection. When the guard refuses a reload, the shell fails fatally and names
 * the window.
 */
#include "shell/gtk/gtk_page_crash.h"

#include "shell/core/crash_guard.h"
#include "shell/core/fatal.h"

namespace shell::gtk {

namespace {

struct PageCrash {
  std::string label;
  std::string startUrl;
  CrashGuard guard;
};

const char* howItEnded(WebKitWebProcessTerminationReason reason) {
  return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed";
}

void onTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // the shell ended it on purpose
  auto* crash = static_cast<PageCrash*>(data);
  // The guard decides whether this end comes too soon after the previous one.
  if (!crash->guard.mayReload()) {
    fatal("error while running application: the web process of window " + crash->label + " " +
          howItEnded(reason) + " again within a minute");
  }
  // Loading the start URL gives the view a fresh web process.
  webkit_web_view_load_uri(view, crash->startUrl.c_str());
}

}  // namespace

void reloadAfterCrash(WebKitWebView* view, const std::string& label, const std::string& startUrl) {
  // There is one record per view, deleted by the closure's destroy function when the handler is
  // disconnected or the view goes away.
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(onTerminated), new PageCrash{label, startUrl, CrashGuard()},
      +[](gpointer data, GClosure*) { delete static_cast<PageCrash*>(data); }, GConnectFlags(0));
}

}  // namespace shell::gtk
