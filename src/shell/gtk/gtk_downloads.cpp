#include "shell/gtk/gtk_downloads.h"

namespace shell::gtk {

namespace {

GtkWindow* parentWindow(WebKitDownload* download, const ShellState& state) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  for (const auto& window : state.windows) {
    if (window->webView == view) return window->window;
  }
  return nullptr;
}

gboolean decideDestination(WebKitDownload* download, const char* suggestedName, gpointer data) {
  auto* state = static_cast<ShellState*>(data);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, parentWindow(download, *state),
                                                             GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES)) {
    gtk_file_chooser_set_current_folder(chooser, pictures);
  }
  gtk_file_chooser_set_current_name(chooser, suggestedName);

  g_object_ref(download);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                     auto* download = static_cast<WebKitDownload*>(data);
                     g_autofree char* uri = response == GTK_RESPONSE_ACCEPT
                                                ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog))
                                                : nullptr;
                     if (uri) {
                       webkit_download_set_allow_overwrite(download, TRUE);  // the dialog asked already
                       webkit_download_set_destination(download, uri);
                     } else {
                       webkit_download_cancel(download);
                     }
                     g_object_unref(download);
                     g_object_unref(dialog);
                   }),
                   download);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return TRUE;
}

}  // namespace

void askWhereDownloadsGo(ShellState& state) {
  g_signal_connect(state.webContext, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
                     g_signal_connect(download, "decide-destination", G_CALLBACK(decideDestination), data);
                   }),
                   &state);
}

}  // namespace shell::gtk
