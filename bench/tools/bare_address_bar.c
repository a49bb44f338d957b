/* The baseline of the typed-address benchmark: a bare GTK 4 window with an address entry over one
 * WebKitGTK web view. Enter loads the entry's text as it stands; nothing else happens on the way.
 *   qv_bare_address_bar <first url>
 */
#include <gtk/gtk.h>
#include <webkit/webkit.h>

static void on_activate(GtkEntry* entry, gpointer view) {
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), gtk_editable_get_text(GTK_EDITABLE(entry)));
}

static gboolean on_close(GtkWindow* window, gpointer loop) {
  (void)window;
  g_main_loop_quit(loop);
  return FALSE;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    g_printerr("usage: qv_bare_address_bar <first url>\n");
    return 2;
  }
  gtk_init();
  GMainLoop* loop = g_main_loop_new(NULL, FALSE);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "Bare address bar");
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* entry = gtk_entry_new();
  GtkWidget* view = webkit_web_view_new();
  gtk_widget_set_vexpand(view, TRUE);
  gtk_box_append(GTK_BOX(box), entry);
  gtk_box_append(GTK_BOX(box), view);
  gtk_window_set_child(GTK_WINDOW(window), box);
  g_signal_connect(entry, "activate", G_CALLBACK(on_activate), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  g_signal_connect(window, "close-request", G_CALLBACK(on_close), loop);
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(entry);
  g_main_loop_run(loop);
  return 0;
}
