#include "platform/gtk/remap_redraw.h"

#include <utility>

#include "platform/gtk/software_drawing.h"

namespace qv::platform::gtk {

RemapRedraw::RemapRedraw(GtkWidget* view, GtkWidget* frame)
    : view_(GTK_WIDGET(g_object_ref(view))), frame_(GTK_WIDGET(g_object_ref(frame))) {
  if (draws_without_gpu()) g_signal_connect(view_, "map", G_CALLBACK(on_map), this);
}

RemapRedraw::~RemapRedraw() {
  g_signal_handlers_disconnect_by_data(view_, this);
  if (end_tick_ != 0) gtk_widget_remove_tick_callback(frame_, end_tick_);
  g_object_unref(view_);
  g_object_unref(frame_);
}

void RemapRedraw::on_map(GtkWidget*, gpointer data) {
  auto* self = static_cast<RemapRedraw*>(data);
  // A view first laid out as it maps gets its size then; one laid out off screen, or shown before,
  // has to be nudged.
  if (!std::exchange(self->mapped_before_, true) && !self->sized_off_screen_) return;
  self->nudge_wanted_ = true;
  gtk_widget_queue_allocate(self->frame_);
}

int RemapRedraw::view_height(int frame_height) {
  if (frame_height > 0 && !gtk_widget_get_mapped(view_)) sized_off_screen_ = true;
  if (!nudge_wanted_ || frame_height <= 1) return frame_height;
  // The whole height comes back at the next frame, once the engine has had this one.
  if (end_tick_ == 0) end_tick_ = gtk_widget_add_tick_callback(frame_, end_nudge, this, nullptr);
  return frame_height - 1;
}

gboolean RemapRedraw::end_nudge(GtkWidget* frame, GdkFrameClock*, gpointer data) {
  auto* self = static_cast<RemapRedraw*>(data);
  self->end_tick_ = 0;
  self->nudge_wanted_ = false;
  gtk_widget_queue_allocate(frame);
  return G_SOURCE_REMOVE;
}

}  // namespace qv::platform::gtk
