// Resize handles for a window without the system's decorations.
#pragma once

#include <gtk/gtk.h>

namespace qv::platform::gtk {

// Lays the handles over `frame`, the overlay that holds everything `window` shows, and keeps them shown
// only while the window is neither maximized nor fills the screen.
void add_resize_handles(GtkWindow* window, GtkOverlay* frame);

}  // namespace qv::platform::gtk
