#include "platform/gtk/folding_hold.h"

#include <utility>

namespace qv::platform::gtk {
namespace {

// The frame lost height at its top alone: its foot and sides stayed where they were.
bool shrank_at_top(const Rect& before, const Rect& after) {
  return before.height > 0 && after.x == before.x && after.width == before.width && after.y > before.y &&
         after.y + after.height == before.y + before.height;
}

}  // namespace

FoldingHold::FoldingHold(GtkWidget* frame) : frame_(GTK_WIDGET(g_object_ref(frame))) {}

FoldingHold::~FoldingHold() {
  if (rest_source_ != 0) g_source_remove(rest_source_);
  g_object_unref(frame_);
}

void FoldingHold::bounds_changed(Rect before, Rect after) {
  if (!shrank_at_top(before, after)) {
    release();
    return;
  }
  // The view keeps the height it has: the frame's before this fold, or the one already held.
  if (held_height_ == 0) held_height_ = before.height;
  if (rest_source_ != 0) g_source_remove(rest_source_);
  rest_source_ = g_timeout_add(kRestMs, on_rest, this);
}

void FoldingHold::release() {
  if (rest_source_ != 0) g_source_remove(std::exchange(rest_source_, 0));
  if (std::exchange(held_height_, 0) != 0) gtk_widget_queue_allocate(frame_);
}

gboolean FoldingHold::on_rest(gpointer data) {
  auto* self = static_cast<FoldingHold*>(data);
  self->rest_source_ = 0;
  self->release();
  return G_SOURCE_REMOVE;
}

}  // namespace qv::platform::gtk
