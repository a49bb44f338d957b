#include "platform/gtk/heap_trim.h"

#include <malloc.h>

namespace qv::platform::gtk {
namespace {

// Longer than the gaps between frames while a person types or a page animates; shorter than a text
// caret's blink, whose frames would otherwise keep the buffers for as long as a field has the focus.
constexpr gint64 kQuietMicroseconds = G_USEC_PER_SEC / 2;

// Shared by every window: the heap is the process's. Main thread only.
struct QuietWatch {
  gint64 last_frame = 0;
  guint timeout = 0;
};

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
    watch.timeout = g_timeout_add(static_cast<guint>((kQuietMicroseconds - quiet_for) / 1000) + 1, on_quiet_check,
                                  nullptr);
    return G_SOURCE_REMOVE;
  }
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

void on_frame_painted(GdkFrameClock*, gpointer) {
  QuietWatch& watch = quiet_watch();
  watch.last_frame = g_get_monotonic_time();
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
