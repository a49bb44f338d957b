// The renderer allocates and frees buffers the size of the window at every frame. They stay in the
// allocator's heap while a window draws, so the next frame reuses their pages, and go back to the
// system once every window has stopped drawing for a moment.
#pragma once

#include <gtk/gtk.h>

namespace qv::platform::gtk {

// Follows the window's frames from its realization on (again after each new native surface).
void trim_heap_after_frames_of(GtkWindow* window);

}  // namespace qv::platform::gtk
