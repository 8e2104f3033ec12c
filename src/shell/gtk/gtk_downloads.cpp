#include "shell/gtk/gtk_downloads.h"

#include <memory>
#include <string>

namespace shell::gtk {

namespace {

// The page's own words for a failed write, so both save paths tell the user alike.
constexpr const char* kSaveFailed = "画像の保存に失敗しました";

GtkWindow* parentWindow(WebKitDownload* download, const ShellState& state) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  for (const auto& window : state.windows) {
    if (window->webView == view) return window->window;
  }
  return nullptr;
}

// The folder of the last save, else the user's Pictures, else home: a dialog left to itself opens in
// the working directory, which after a start from a checkout is the checkout.
std::string startFolder(const ShellState& state) {
  for (const char* folder :
       {state.lastSaveFolder.c_str(), g_get_user_special_dir(G_USER_DIRECTORY_PICTURES)}) {
    if (folder && *folder && g_file_test(folder, G_FILE_TEST_IS_DIR)) return folder;
  }
  return g_get_home_dir();
}

void rememberFolder(WebKitDownload* download, gpointer data) {
  g_autoptr(GFile) file = g_file_new_for_uri(webkit_download_get_destination(download));
  g_autoptr(GFile) folder = g_file_get_parent(file);
  g_autofree char* path = folder ? g_file_get_path(folder) : nullptr;
  if (path) static_cast<ShellState*>(data)->lastSaveFolder = path;
}

// The save dialog has closed by now, so the failure gets a window of its own over the viewer's; it runs
// no loop of its own, so the page goes on meanwhile. A folder that failed is not the one to open next.
void reportFailure(WebKitDownload* download, GError* error, gpointer data) {
  auto* state = static_cast<ShellState*>(data);
  g_signal_handlers_disconnect_by_func(download, reinterpret_cast<gpointer>(rememberFolder), state);
  GtkWidget* message =
      gtk_message_dialog_new(parentWindow(download, *state),
                             static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s\n%s", kSaveFailed, error->message);
  // The text can be selected and copied, as an error worth passing on; the button holds the focus, so
  // the text doesn't show selected and Return closes the window.
  g_autoptr(GList) labels = gtk_container_get_children(
      GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(message))));
  gtk_label_set_selectable(GTK_LABEL(labels->data), TRUE);
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(message), GTK_RESPONSE_CLOSE));
  g_signal_connect(message, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(message);
}

// A download waiting for the user's answer in its save dialog.
struct PendingSave {
  WebKitDownload* download;  // held until the answer
  ShellState* state;
};

void answered(GtkNativeDialog* dialog, int response, gpointer data) {
  std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
  g_autoptr(WebKitDownload) download = pending->download;
  g_autofree char* uri =
      response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog)) : nullptr;
  if (uri) {
    g_signal_connect(download, "failed", G_CALLBACK(reportFailure), pending->state);
    g_signal_connect(download, "finished", G_CALLBACK(rememberFolder), pending->state);
    webkit_download_set_allow_overwrite(download, TRUE);  // the dialog asked already
    webkit_download_set_destination(download, uri);
  } else {
    webkit_download_cancel(download);
  }
  g_object_unref(dialog);
}

gboolean decideDestination(WebKitDownload* download, const char* suggestedName, gpointer data) {
  auto* state = static_cast<ShellState*>(data);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, parentWindow(download, *state),
                                                             GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, startFolder(*state).c_str());
  gtk_file_chooser_set_current_name(chooser, suggestedName);
  auto* pending = new PendingSave{WEBKIT_DOWNLOAD(g_object_ref(download)), state};
  g_signal_connect(dialog, "response", G_CALLBACK(answered), pending);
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
