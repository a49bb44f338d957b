#include "platform/gtk/x11_screen.h"

#ifdef GDK_WINDOWING_X11
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>
#endif

namespace qv::platform::gtk {

#ifdef GDK_WINDOWING_X11

bool x11_pointer(GdkDisplay* display, X11Pointer* pointer) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  ::Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  ::Window root = 0, child = 0;
  int window_x = 0, window_y = 0;
  unsigned int mask = 0;
  // Fails when the pointer is on another screen of the display; the button and key fields then
  // keep their old values.
  if (!XQueryPointer(xdisplay, DefaultRootWindow(xdisplay), &root, &child, &pointer->x, &pointer->y, &window_x,
                     &window_y, &mask)) {
    return false;
  }
  pointer->primary_held = (mask & Button1Mask) != 0;
  char keys[32] = {};
  XQueryKeymap(xdisplay, keys);
  const KeyCode escape = XKeysymToKeycode(xdisplay, XK_Escape);
  // The keymap holds one bit per keycode, eight to a byte: keycode 9 is bit 1 of byte 1. Keycode 0
  // means that the keyboard has no Escape key.
  pointer->escape_held = escape != 0 && (keys[escape / 8] & (1 << (escape % 8))) != 0;
  return true;
}

bool x11_surface_origin(GdkSurface* surface, int* x, int* y) {
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return false;
  ::Display* xdisplay = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  ::Window child = 0;
  // Translates the window's own (0, 0) into root coordinates, so it holds even when the window
  // manager has put the window inside a frame.
  return XTranslateCoordinates(xdisplay, gdk_x11_surface_get_xid(surface), DefaultRootWindow(xdisplay), 0, 0, x, y,
                               &child) != 0;
}

int x11_stacking_place(GdkSurface* surface) {
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return -1;
  ::Display* xdisplay = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const ::Window root = DefaultRootWindow(xdisplay);
  // The window manager's frame around the window is the root's child that stacks.
  ::Window frame = gdk_x11_surface_get_xid(surface);
  // Climbs from the client window until the parent is the root: with root > frame > client, the
  // first turn moves to the frame and the second stops there. An unframed window stops at once.
  for (;;) {
    ::Window found_root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(xdisplay, frame, &found_root, &parent, &children, &count)) return -1;
    // Xlib allocates the child list even though just the parent is wanted here, so it is freed on
    // each turn.
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) break;
    frame = parent;
  }
  ::Window found_root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(xdisplay, root, &found_root, &parent, &children, &count)) return -1;
  int place = -1;
  // XQueryTree lists children in stacking order, so the index serves as the height: third from the
  // bottom gives 2. The place stays -1 if the frame left the root between the two queries.
  for (unsigned int i = 0; i < count; ++i) {  // bottom first
    if (children[i] == frame) place = static_cast<int>(i);
  }
  if (children != nullptr) XFree(children);
  return place;
}

bool x11_work_area_at(GdkDisplay* display, int x, int y, GdkRectangle* area) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  GListModel* monitors = gdk_display_get_monitors(display);
  const guint count = g_list_model_get_n_items(monitors);
  if (count == 0) return false;
  guint chosen = 0;
  for (guint i = 0; i < count; ++i) {
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    // g_list_model_get_item gave a reference of its own; the monitor stays alive through the list.
    g_object_unref(monitor);
    // Right and bottom edges are exclusive: beside a monitor 1920 wide at x 0, the point x = 1920
    // belongs to the next one.
    if (x >= geometry.x && y >= geometry.y && x < geometry.x + geometry.width && y < geometry.y + geometry.height) {
      chosen = i;
      break;
    }
  }
  auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, chosen));
  gdk_x11_monitor_get_workarea(monitor, area);
  g_object_unref(monitor);
  // An empty work area counts as a failure too, though `area` has been written by then.
  return area->width > 0 && area->height > 0;
}

void x11_move_toplevel(GdkSurface* surface, int x, int y) {
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return;
  XMoveWindow(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)), gdk_x11_surface_get_xid(surface), x, y);
}

#else

bool x11_pointer(GdkDisplay*, X11Pointer*) { return false; }
bool x11_surface_origin(GdkSurface*, int*, int*) { return false; }
int x11_stacking_place(GdkSurface*) { return -1; }
bool x11_work_area_at(GdkDisplay*, int, int, GdkRectangle*) { return false; }
void x11_move_toplevel(GdkSurface*, int, int) {}

#endif

}  // namespace qv::platform::gtk
