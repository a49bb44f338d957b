// The baseline for the find benchmarks: a bare WebKitGTK web view loads the page and asks the engine's
// own find controller to count the matches of a word (not case-sensitive, no limit) as often as asked.
// Prints the count and the median time from the request to the engine's answer in milliseconds.
//   qv_find_controller_count <url> <word> <count>
// With "steps", it searches the word once instead (not case-sensitive, wrapping, at most 5,000 matches,
// as the browser's own find does) and then steps to the next match <count> times; it prints the match
// count and the median time from each step's request to the engine's "found-text".
//   qv_find_controller_count <url> <word> <count> steps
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
  bool steps = false;
  bool searched = false;
};

constexpr auto kStepOptions = static_cast<guint32>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE) |
                              static_cast<guint32>(WEBKIT_FIND_OPTIONS_WRAP_AROUND);

void count_next(Run& run) {
  if (run.remaining-- == 0) {
    g_main_loop_quit(run.loop);
    return;
  }
  run.started = g_get_monotonic_time();
  if (!run.steps) {
    webkit_find_controller_count_matches(run.finder, run.word.c_str(), WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE, G_MAXUINT);
  } else if (!run.searched) {
    webkit_find_controller_search(run.finder, run.word.c_str(), kStepOptions, 5000);
  } else {
    webkit_find_controller_search_next(run.finder);
  }
}

gboolean count_next_when_idle(gpointer data) {
  count_next(*static_cast<Run*>(data));
  return G_SOURCE_REMOVE;
}

void on_found(WebKitFindController*, guint matches, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (run.searched) {
    run.times.push_back(static_cast<double>(g_get_monotonic_time() - run.started) / 1000.0);
  } else {
    run.searched = true;
    ++run.remaining;  // the search itself is not a step
  }
  run.matches = matches;
  g_idle_add(count_next_when_idle, &run);
}

void on_not_found(WebKitFindController*, gpointer data) { g_main_loop_quit(static_cast<Run*>(data)->loop); }

void on_counted(WebKitFindController*, guint matches, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  run.times.push_back(static_cast<double>(g_get_monotonic_time() - run.started) / 1000.0);
  run.matches = matches;
  g_idle_add(count_next_when_idle, &run);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) count_next(*static_cast<Run*>(data));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "steps")) {
    std::fprintf(stderr, "usage: qv_find_controller_count <url> <word> <count> [steps]\n");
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
  run.steps = argc == 5;
  g_signal_connect(run.finder, "counted-matches", G_CALLBACK(on_counted), &run);
  g_signal_connect(run.finder, "found-text", G_CALLBACK(on_found), &run);
  g_signal_connect(run.finder, "failed-to-find-text", G_CALLBACK(on_not_found), &run);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &run);
  gtk_window_set_child(window, GTK_WIDGET(view));
  gtk_window_present(window);
  webkit_web_view_load_uri(view, argv[1]);
  g_main_loop_run(run.loop);
  std::sort(run.times.begin(), run.times.end());
  std::printf("%u %.1f\n", run.matches, run.times.empty() ? 0.0 : run.times[run.times.size() / 2]);
  return 0;
}
