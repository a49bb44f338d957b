#include "platform/gtk/heap_trim.h"

#include <malloc.h>

#include <atomic>

namespace qv::platform::gtk {
namespace {

// Longer than the gaps between frames while a person types or a page animates; shorter than a text
// caret's blink, whose frames would otherwise keep the buffers for as long as a field has the focus.
constexpr gint64 kQuietMicroseconds = G_USEC_PER_SEC / 2;

// A trim walks every arena of the heap: a millisecond or two usually, but a hundred milliseconds once
// the heap is large (after a big bookmark import), and a caret's blink would bring one every 600 ms.
// It runs on a thread of its own, so the main thread waits on it only where it allocates meanwhile;
// and once a trim has cost more than kCheapTrimMicroseconds, only a run of drawing, which leaves
// buffers worth handing back, leads to the next one, not a blink's lone frame.
constexpr gint64 kCheapTrimMicroseconds = 5000;
constexpr int kFramesWorthATrim = 10;

// Shared by every window: the heap is the process's. Main thread only.
struct QuietWatch {
  gint64 last_frame = 0;
  int frames_in_run = 0;  // frames since the last quiet spell
  guint timeout = 0;
};

// Written by the trimming thread, read by the main thread.
struct TrimState {
  std::atomic<bool> running{false};
  std::atomic<gint64> last_cost{0};  // microseconds
};

TrimState& trim_state() {
  static TrimState state;
  return state;
}

void trim_heap(gpointer, gpointer) {
  TrimState& state = trim_state();
  const gint64 begun = g_get_monotonic_time();
  malloc_trim(0);
  state.last_cost.store(g_get_monotonic_time() - begun);
  state.running.store(false);
}

// One thread, kept for the process's life; a trim asked for while one runs is dropped.
void start_trim() {
  static GThreadPool* pool = g_thread_pool_new(trim_heap, nullptr, 1, FALSE, nullptr);
  TrimState& state = trim_state();
  if (state.running.exchange(true)) return;
  g_thread_pool_push(pool, GINT_TO_POINTER(1), nullptr);
}

QuietWatch& quiet_watch() {
  static QuietWatch watch;
  return watch;
}

gboolean on_quiet_check(gpointer) {
  QuietWatch& watch = quiet_watch();
  const gint64 quiet_for = g_get_monotonic_time() - watch.last_frame;
  watch.timeout = 0;
  if (quiet_for < kQuietMicroseconds) {
    // Checked again when the latest frame has been followed by a whole quiet spell, rather than
    // moving the timeout at every frame.
    watch.timeout =
        g_timeout_add(static_cast<guint>((kQuietMicroseconds - quiet_for) / 1000) + 1, on_quiet_check, nullptr);
    return G_SOURCE_REMOVE;
  }
  if (trim_state().last_cost.load() < kCheapTrimMicroseconds || watch.frames_in_run >= kFramesWorthATrim) {
    start_trim();
  }
  watch.frames_in_run = 0;
  return G_SOURCE_REMOVE;
}

void on_frame_painted(GdkFrameClock*, gpointer) {
  QuietWatch& watch = quiet_watch();
  const gint64 now = g_get_monotonic_time();
  if (now - watch.last_frame >= kQuietMicroseconds) watch.frames_in_run = 0;
  watch.last_frame = now;
  ++watch.frames_in_run;
  if (watch.timeout == 0) {
    watch.timeout = g_timeout_add(static_cast<guint>(kQuietMicroseconds / 1000), on_quiet_check, nullptr);
  }
}

// The frame clock belongs to the native surface and goes with it, taking this handler along.
void on_realized(GtkWidget* window, gpointer) {
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(window)) {
    g_signal_connect(clock, "after-paint", G_CALLBACK(on_frame_painted), nullptr);
  }
}

}  // namespace

void trim_heap_after_frames_of(GtkWindow* window) {
  g_signal_connect(window, "realize", G_CALLBACK(on_realized), nullptr);
  if (gtk_widget_get_realized(GTK_WIDGET(window))) on_realized(GTK_WIDGET(window), nullptr);
}

}  // namespace qv::platform::gtk
