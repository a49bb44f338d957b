// A docked panel of the chrome folds open over a fraction of a second, and the chrome reports its
// height at every frame of it: each report moves the top of the page's frame down. Giving the web
// view every one of those heights makes the engine lay the page out and draw the whole of it again
// at every frame, which on a machine without a GPU costs more than the frame itself, and the keys
// typed meanwhile wait behind it. While the frame only loses height at its top, the view keeps the
// height it had, its foot hidden by the frame; it takes the frame's height once the top has rested
// a moment. Any other change (a wider or narrower frame, a taller one, a moved foot) reaches the view
// at once.
#pragma once

#include <gtk/gtk.h>

#include "platform/content_view.h"

namespace qv::platform::gtk {

class FoldingHold {
 public:
  // How long the frame's top must rest before the view takes the frame's height.
  static constexpr guint kRestMs = 250;

  explicit FoldingHold(GtkWidget* frame);
  ~FoldingHold();
  FoldingHold(const FoldingHold&) = delete;
  FoldingHold& operator=(const FoldingHold&) = delete;

  // The frame's rectangle in the window changed from `before` to `after`.
  void bounds_changed(Rect before, Rect after);
  // The height to give the view in the layout under way, for a frame `frame_height` high.
  int view_height(int frame_height) const { return held_height_ > frame_height ? held_height_ : frame_height; }

 private:
  static gboolean on_rest(gpointer data);
  void release();

  GtkWidget* frame_;
  int held_height_ = 0;
  guint rest_source_ = 0;
};

}  // namespace qv::platform::gtk
