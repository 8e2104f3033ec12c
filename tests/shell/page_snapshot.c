/* Loads a page in a web view of WIDTHxHEIGHT, runs SCRIPT there as the body of an async function, then
   writes a snapshot of the visible page to OUT.png and prints the script's result as JSON. Ends with 0
   once both are done, 1 when the load, the script or the snapshot fails. Hardware acceleration is off,
   as in the shell on a machine without a GPU. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static const char* script;
static const char* output;
static char* result;
static int status = 1;

static void fail(const char* what, GError* error) {
  fprintf(stderr, "page_snapshot: %s: %s\n", what, error ? error->message : "failed");
  gtk_main_quit();
}

static void snapshotTaken(GObject* view, GAsyncResult* res, gpointer user) {
  g_autoptr(GError) error = NULL;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), res, &error);
  if (!surface) {
    fail("snapshot", error);
    return;
  }
  cairo_status_t written = cairo_surface_write_to_png(surface, output);
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "page_snapshot: %s: %s\n", output, cairo_status_to_string(written));
  } else {
    printf("%s\n", result);
    status = 0;
  }
  gtk_main_quit();
}

static void scriptDone(GObject* view, GAsyncResult* res, gpointer user) {
  g_autoptr(GError) error = NULL;
  g_autoptr(JSCValue) value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, &error);
  result = value ? jsc_value_to_json(value, 0) : NULL;
  if (!result) {
    fail("script", error);
    return;
  }
  webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, NULL, snapshotTaken, NULL);
}

static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer user) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(view, script, -1, NULL, NULL, NULL, NULL, scriptDone, NULL);
}

static gboolean loadFailed(WebKitWebView* view, WebKitLoadEvent event, char* uri, GError* error,
                           gpointer user) {
  fail(uri, error);
  return TRUE;
}

int main(int argc, char** argv) {
  int width, height;
  if (!gtk_init_check(&argc, &argv) || argc != 5 || sscanf(argv[2], "%dx%d", &width, &height) != 2) {
    fprintf(stderr, "usage: page_snapshot URI WIDTHxHEIGHT SCRIPT OUT.png (with a display)\n");
    return 2;
  }
  script = argv[3];
  output = argv[4];

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), NULL);
  g_signal_connect(view, "load-failed", G_CALLBACK(loadFailed), NULL);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  g_free(result);
  return status;
}
