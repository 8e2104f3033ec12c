/* A file manager's drag in miniature: a window at the right edge of the screen that offers one URI as
   text/uri-list. It prints "dragging" when a drag begins and "accepted" once a drop target takes it, and
   ends after one drag: with 0 when the drop was taken, 1 when it failed. */
#include <gtk/gtk.h>
#include <stdio.h>

static char* offered[2];
static gboolean failed;
static int status = 1;

static void giveData(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data, guint info,
                     guint time, gpointer user) {
  gtk_selection_data_set_uris(data, offered);
}

static void actionChanged(GdkDragContext* context, GdkDragAction action, gpointer user) {
  if (action) {
    printf("accepted\n");
    fflush(stdout);
  }
}

static void dragBegun(GtkWidget* widget, GdkDragContext* context, gpointer user) {
  g_signal_connect(context, "action-changed", G_CALLBACK(actionChanged), NULL);
  printf("dragging\n");
  fflush(stdout);
}

static void dragDone(GtkWidget* widget, GdkDragContext* context, gpointer user) {
  /* drag-failed, when it comes, comes before drag-end */
  status = failed ? 1 : 0;
  gtk_main_quit();
}

static gboolean dragFailed(GtkWidget* widget, GdkDragContext* context, GtkDragResult result, gpointer user) {
  fprintf(stderr, "drag_source: the drag failed (%d)\n", result);
  failed = TRUE;
  return TRUE;
}

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv) || argc != 2) {
    fprintf(stderr, "usage: drag_source URI (with a display)\n");
    return 2;
  }
  offered[0] = argv[1];

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 1700, 20);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);

  GtkTargetEntry uriList = {"text/uri-list", 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &uriList, 1, GDK_ACTION_COPY | GDK_ACTION_LINK);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(giveData), NULL);
  g_signal_connect(box, "drag-begin", G_CALLBACK(dragBegun), NULL);
  g_signal_connect(box, "drag-failed", G_CALLBACK(dragFailed), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(dragDone), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  gtk_widget_show_all(window);
  gtk_main();
  return status == 0 ? 0 : 1;
}
