// The few things an X11 desktop lets a program do that GTK 4 has no call for: where the pointer is on
// the screen, where a window lies on it, and placing a window there. Kept apart because Xlib's names
// clash with the program's. Every place is in the display's pixels, from the screen's top-left.
#pragma once

#include <gdk/gdk.h>

namespace qv::platform::gtk {

struct X11Pointer {
  int x = 0;
  int y = 0;
  bool primary_held = false;  // the primary button is down
  bool escape_held = false;   // so is the Escape key
};

// False when the display is not X11's.
bool x11_pointer(GdkDisplay* display, X11Pointer* pointer);

// The screen place of the surface's top-left corner; false when the surface is not X11's.
bool x11_surface_origin(GdkSurface* surface, int* x, int* y);

// Where the top-level window of `surface` stands among the screen's windows, higher nearer the top;
// -1 when unknown.
int x11_stacking_place(GdkSurface* surface);

// The part of the monitor at (x, y) that windows may take (less the desktop's panels), or of the first
// monitor when none holds the point; in logical pixels, as GDK gives monitors. False without a monitor.
bool x11_work_area_at(GdkDisplay* display, int x, int y, GdkRectangle* area);

// Asks the window manager to put the top-left corner of the toplevel `surface` at (x, y); nothing when
// the surface is not X11's.
void x11_move_toplevel(GdkSurface* surface, int x, int y);

}  // namespace qv::platform::gtk
