#include "platform/gtk/button_release_watch.h"

#include <algorithm>
#include <utility>

#include "platform/gtk/x11_screen.h"

namespace qv::platform::gtk {
namespace {

// Often enough that the tab's new window follows the release at once, and costs nothing meanwhile.
constexpr guint kPollMs = 30;

// Whether the screen place (x, y) lies inside the shown, unminimized `window`, whatever covers it.
bool inside(GtkWindow* window, int x, int y) {
  if (!gtk_widget_get_mapped(GTK_WIDGET(window))) return false;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr) return false;
  if (GDK_IS_TOPLEVEL(surface) && (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED))
    return false;
  int left = 0, top = 0;
  if (!x11_surface_origin(surface, &left, &top)) return false;
  const int scale = gdk_surface_get_scale_factor(surface);
  return x >= left && y >= top && x < left + gdk_surface_get_width(surface) * scale &&
         y < top + gdk_surface_get_height(surface) * scale;
}

}  // namespace

ButtonReleaseWatch::~ButtonReleaseWatch() {
  if (source_ != 0) g_source_remove(source_);
}

void ButtonReleaseWatch::start(std::function<void(const ReleaseSeen&)> released) {
  released_ = std::move(released);
  if (source_ == 0) source_ = g_timeout_add(kPollMs, &ButtonReleaseWatch::poll, this);
}

void ButtonReleaseWatch::stop() {
  if (source_ != 0) g_source_remove(std::exchange(source_, 0));
  released_ = nullptr;
}

// Only X11 lets a program read the pointer outside its windows; elsewhere the watch ends unreported.
gboolean ButtonReleaseWatch::poll(gpointer data) {
  auto* self = static_cast<ButtonReleaseWatch*>(data);
  X11Pointer pointer;
  bool known = x11_pointer(gtk_widget_get_display(GTK_WIDGET(self->window_)), &pointer);
  if (known && pointer.primary_held && !pointer.escape_held) return G_SOURCE_CONTINUE;
  self->source_ = 0;
  auto released = std::exchange(self->released_, nullptr);
  if (!known || !released) return G_SOURCE_REMOVE;
  if (pointer.primary_held) {
    // The system's drag does not always hear the key, and the person means it however it is read.
    ReleaseSeen cancel;
    cancel.release.cancelled = true;
    released(cancel);
  } else {
    released(self->release_at(pointer.x, pointer.y));
  }
  return G_SOURCE_REMOVE;
}

ReleaseSeen ButtonReleaseWatch::release_at(int x, int y) const {
  ReleaseSeen seen;
  int topmost_place = -2;
  for (GList* item = gtk_application_get_windows(application_); item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (!inside(window, x, y)) continue;
    seen.release.over_own_window = true;
    int place = x11_stacking_place(gtk_native_get_surface(GTK_NATIVE(window)));
    if (place > topmost_place) {
      topmost_place = place;
      seen.topmost = window;
    }
  }
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  const int scale = surface != nullptr ? std::max(gdk_surface_get_scale_factor(surface), 1) : 1;
  seen.release.at = ScreenPoint{x / scale, y / scale};
  int left = 0, top = 0;
  if (seen.topmost != nullptr && x11_surface_origin(gtk_native_get_surface(GTK_NATIVE(seen.topmost)), &left, &top)) {
    seen.release.in_window = ScreenPoint{(x - left) / scale, (y - top) / scale};
  }
  return seen;
}

}  // namespace qv::platform::gtk
