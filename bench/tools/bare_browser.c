/* The baseline of the start-up and memory benchmark: a bare GTK 4 window with one WebKitGTK web view
 * per address, each in a page of a notebook (the first page shown), all loading at once. Nothing else:
 * the engine's default web context and network session, default settings.
 *   qv_bare_browser <url> [<url>...]
 */
#include <gtk/gtk.h>
#include <webkit/webkit.h>

static gboolean on_close(GtkWindow* window, gpointer loop) {
  (void)window;
  g_main_loop_quit(loop);
  return FALSE;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    g_printerr("usage: qv_bare_browser <url> [<url>...]\n");
    return 2;
  }
  gtk_init();
  GMainLoop* loop = g_main_loop_new(NULL, FALSE);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
  GtkWidget* notebook = gtk_notebook_new();
  gtk_window_set_child(GTK_WINDOW(window), notebook);
  for (int i = 1; i < argc; ++i) {
    GtkWidget* view = webkit_web_view_new();
    gtk_notebook_append_page(GTK_NOTEBOOK(notebook), view, gtk_label_new("tab"));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[i]);
  }
  g_signal_connect(window, "close-request", G_CALLBACK(on_close), loop);
  gtk_window_present(GTK_WINDOW(window));
  g_main_loop_run(loop);
  return 0;
}
