/* The baseline of the typed-address benchmark: a bare GTK 4 window with an address entry over one
 * WebKitGTK web view. Enter loads the entry's text as it stands; nothing else happens on the way.
 * With --new-view, Enter first hides the view and puts a new one in its place, then loads the text
 * there: what the engine needs to show a page in a view that has never loaded one, while the earlier
 * pages stay open (as a tab opened on the New Tab page meets it: the other tabs keep their pages).
 *   qv_bare_address_bar [--new-view] <first url>
 */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit/webkit.h>

typedef struct {
  GtkWidget* box;
  GtkWidget* view;
  gboolean new_view_per_load;
} BareWindow;

static void on_activate(GtkEntry* entry, gpointer data) {
  BareWindow* bare = data;
  if (bare->new_view_per_load) {
    GtkWidget* view = webkit_web_view_new();
    gtk_widget_set_vexpand(view, TRUE);
    gtk_widget_set_visible(bare->view, FALSE);
    gtk_box_append(GTK_BOX(bare->box), view);
    bare->view = view;
  }
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(bare->view), gtk_editable_get_text(GTK_EDITABLE(entry)));
}

static gboolean on_close(GtkWindow* window, gpointer loop) {
  (void)window;
  g_main_loop_quit(loop);
  return FALSE;
}

int main(int argc, char** argv) {
  BareWindow bare = {0};
  int first = 1;
  if (argc > 1 && strcmp(argv[1], "--new-view") == 0) {
    bare.new_view_per_load = TRUE;
    first = 2;
  }
  if (argc != first + 1) {
    g_printerr("usage: qv_bare_address_bar [--new-view] <first url>\n");
    return 2;
  }
  gtk_init();
  GMainLoop* loop = g_main_loop_new(NULL, FALSE);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "Bare address bar");
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
  bare.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* entry = gtk_entry_new();
  bare.view = webkit_web_view_new();
  gtk_widget_set_vexpand(bare.view, TRUE);
  gtk_box_append(GTK_BOX(bare.box), entry);
  gtk_box_append(GTK_BOX(bare.box), bare.view);
  gtk_window_set_child(GTK_WINDOW(window), bare.box);
  g_signal_connect(entry, "activate", G_CALLBACK(on_activate), &bare);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(bare.view), argv[first]);
  g_signal_connect(window, "close-request", G_CALLBACK(on_close), loop);
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(entry);
  g_main_loop_run(loop);
  return 0;
}
