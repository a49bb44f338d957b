// The baseline for the tab-load benchmark: a bare WebKitGTK web view in a plain GTK window loads the
// same page as often as asked, each time in a fresh web view as a new tab gets one (one web context and
// network session for all of them, as the browser has), and prints the
// median time from the load request to the engine's load-finished event in milliseconds.
//   qv_bare_webview_load <url> <count>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
  std::string url;
  int remaining = 0;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  gint64 started = 0;
  std::vector<double> times;
  GMainLoop* loop = nullptr;
};

void load_next(Run& run);

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  run.times.push_back(static_cast<double>(g_get_monotonic_time() - run.started) / 1000.0);
  g_idle_add(
      [](gpointer next) -> gboolean {
        load_next(*static_cast<Run*>(next));
        return G_SOURCE_REMOVE;
      },
      &run);
}

void load_next(Run& run) {
  if (run.view != nullptr) gtk_window_set_child(run.window, nullptr);
  if (run.remaining-- == 0) {
    g_main_loop_quit(run.loop);
    return;
  }
  static WebKitWebContext* context = webkit_web_context_new();
  static WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
  run.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session", session, nullptr));
  g_signal_connect(run.view, "load-changed", G_CALLBACK(on_load_changed), &run);
  gtk_window_set_child(run.window, GTK_WIDGET(run.view));
  run.started = g_get_monotonic_time();
  webkit_web_view_load_uri(run.view, run.url.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qv_bare_webview_load <url> <count>\n");
    return 2;
  }
  gtk_init();
  Run run;
  run.url = argv[1];
  run.remaining = std::atoi(argv[2]);
  run.loop = g_main_loop_new(nullptr, FALSE);
  run.window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(run.window, 1084, 604);
  gtk_window_present(run.window);
  load_next(run);
  g_main_loop_run(run.loop);
  std::sort(run.times.begin(), run.times.end());
  std::printf("%.1f\n", run.times.empty() ? 0.0 : run.times[run.times.size() / 2]);
  return 0;
}
