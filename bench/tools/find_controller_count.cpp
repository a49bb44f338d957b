// The baseline for the find benchmark: a bare WebKitGTK web view loads the page and asks the engine's
// own find controller to count the matches of a word (not case-sensitive, no limit) as often as asked.
// Prints the count and the median time from the request to the engine's answer in milliseconds.
//   qv_find_controller_count <url> <word> <count>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
  std::string word;
  int remaining = 0;
  WebKitFindController* finder = nullptr;
  gint64 started = 0;
  guint matches = 0;
  std::vector<double> times;
  GMainLoop* loop = nullptr;
};

void count_next(Run& run) {
  if (run.remaining-- == 0) {
    g_main_loop_quit(run.loop);
    return;
  }
  run.started = g_get_monotonic_time();
  webkit_find_controller_count_matches(run.finder, run.word.c_str(), WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE, G_MAXUINT);
}

void on_counted(WebKitFindController*, guint matches, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  run.times.push_back(static_cast<double>(g_get_monotonic_time() - run.started) / 1000.0);
  run.matches = matches;
  g_idle_add(
      [](gpointer idle_data) -> gboolean {
        count_next(*static_cast<Run*>(idle_data));
        return G_SOURCE_REMOVE;
      },
      &run);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) count_next(*static_cast<Run*>(data));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qv_find_controller_count <url> <word> <count>\n");
    return 2;
  }
  gtk_init();
  Run run;
  run.word = argv[2];
  run.remaining = std::atoi(argv[3]);
  run.loop = g_main_loop_new(nullptr, FALSE);
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(window, 1084, 604);
  WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
  run.finder = webkit_web_view_get_find_controller(view);
  g_signal_connect(run.finder, "counted-matches", G_CALLBACK(on_counted), &run);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &run);
  gtk_window_set_child(window, GTK_WIDGET(view));
  gtk_window_present(window);
  webkit_web_view_load_uri(view, argv[1]);
  g_main_loop_run(run.loop);
  std::sort(run.times.begin(), run.times.end());
  std::printf("%u %.1f\n", run.matches, run.times.empty() ? 0.0 : run.times[run.times.size() / 2]);
  return 0;
}
