// On a display without a GPU render node the engine draws a web view only if the view's size comes
// with or after its mapping: a view laid out while off screen (a tab that loaded in the background)
// or taken off screen and put back (its tab shown again, or moved to another window) stays empty for
// good, though its page goes on running and painting. A change of the view's size gives the engine a
// fresh surface to draw into; so each time such a view comes on screen it is laid out one pixel
// shorter for one frame.
#pragma once

#include <gtk/gtk.h>

namespace qv::platform::gtk {

class RemapRedraw {
 public:
  // `frame` lays `view` out and asks `view_height` for the height to give it.
  RemapRedraw(GtkWidget* view, GtkWidget* frame);
  ~RemapRedraw();
  RemapRedraw(const RemapRedraw&) = delete;
  RemapRedraw& operator=(const RemapRedraw&) = delete;

  // The height to give the view in the layout under way, for a frame `frame_height` high.
  int view_height(int frame_height);

 private:
  static void on_map(GtkWidget* view, gpointer data);
  static gboolean end_nudge(GtkWidget* frame, GdkFrameClock* clock, gpointer data);

  GtkWidget* view_;
  GtkWidget* frame_;
  bool mapped_before_ = false;
  bool sized_off_screen_ = false;
  bool nudge_wanted_ = false;
  guint end_tick_ = 0;
};

}  // namespace qv::platform::gtk
