/* Prints the text a program last copied to the clipboard, as a paste would receive it; ends with 1 when
   the clipboard holds no text. */
#include <gtk/gtk.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "clipboard_text: cannot open display\n");
    return 1;
  }
  g_autofree char* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (!text) return 1;
  fputs(text, stdout);
  return 0;
}
