// The edges of an undecorated window: thin strips along each side and squares at the corners, laid over
// everything the window shows, that hand a press to the window manager's resize of that edge and show
// its cursor. They are hidden while the window is maximized or fills the screen.
#include "platform/gtk/resize_handles.h"

namespace qv::platform::gtk {
namespace {

// Thin enough to leave the chrome's controls their clicks, wide enough to catch with a mouse.
constexpr int kEdgeWidth = 5;
constexpr int kCornerSize = 12;

struct Handle {
  GdkSurfaceEdge edge;
  const char* cursor;
  GtkAlign halign;
  GtkAlign valign;
};

// Sides first, corners after, so that a corner lies over the two sides it joins.
constexpr Handle kHandles[] = {
    {GDK_SURFACE_EDGE_NORTH, "n-resize", GTK_ALIGN_FILL, GTK_ALIGN_START},
    {GDK_SURFACE_EDGE_SOUTH, "s-resize", GTK_ALIGN_FILL, GTK_ALIGN_END},
    {GDK_SURFACE_EDGE_WEST, "w-resize", GTK_ALIGN_START, GTK_ALIGN_FILL},
    {GDK_SURFACE_EDGE_EAST, "e-resize", GTK_ALIGN_END, GTK_ALIGN_FILL},
    {GDK_SURFACE_EDGE_NORTH_WEST, "nw-resize", GTK_ALIGN_START, GTK_ALIGN_START},
    {GDK_SURFACE_EDGE_NORTH_EAST, "ne-resize", GTK_ALIGN_END, GTK_ALIGN_START},
    {GDK_SURFACE_EDGE_SOUTH_WEST, "sw-resize", GTK_ALIGN_START, GTK_ALIGN_END},
    {GDK_SURFACE_EDGE_SOUTH_EAST, "se-resize", GTK_ALIGN_END, GTK_ALIGN_END},
};

bool is_corner(GdkSurfaceEdge edge) {
  return edge == GDK_SURFACE_EDGE_NORTH_WEST || edge == GDK_SURFACE_EDGE_NORTH_EAST ||
         edge == GDK_SURFACE_EDGE_SOUTH_WEST || edge == GDK_SURFACE_EDGE_SOUTH_EAST;
}

// As GTK does for its own window edges: the resize starts on the press, at the press's place, and the
// window manager follows the pointer until the button is released.
void on_pressed(GtkGestureClick* gesture, int, double, double, gpointer data) {
  auto edge = static_cast<GdkSurfaceEdge>(GPOINTER_TO_INT(data));
  GtkWidget* handle = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
  GtkNative* native = gtk_widget_get_native(handle);
  GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
  GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(gesture));
  double x = 0, y = 0;
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface) || event == nullptr || !gdk_event_get_position(event, &x, &y))
    return;
  gdk_toplevel_begin_resize(GDK_TOPLEVEL(surface), edge, gdk_event_get_device(event), GDK_BUTTON_PRIMARY, x, y,
                            gdk_event_get_time(event));
  gtk_event_controller_reset(GTK_EVENT_CONTROLLER(gesture));
}

void show_for_state(GtkWindow* window, GtkWidget* frame) {
  bool free = !gtk_window_is_maximized(window) && !gtk_window_is_fullscreen(window);
  for (GtkWidget* child = gtk_widget_get_first_child(frame); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (g_object_get_data(G_OBJECT(child), "quorvane-resize-edge") != nullptr) gtk_widget_set_visible(child, free);
  }
}

}  // namespace

void add_resize_handles(GtkWindow* window, GtkOverlay* frame) {
  for (const Handle& spec : kHandles) {
    GtkWidget* handle = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_halign(handle, spec.halign);
    gtk_widget_set_valign(handle, spec.valign);
    int width = is_corner(spec.edge) ? kCornerSize : spec.halign == GTK_ALIGN_FILL ? -1 : kEdgeWidth;
    int height = is_corner(spec.edge) ? kCornerSize : spec.valign == GTK_ALIGN_FILL ? -1 : kEdgeWidth;
    gtk_widget_set_size_request(handle, width, height);
    gtk_widget_set_cursor_from_name(handle, spec.cursor);
    g_object_set_data(G_OBJECT(handle), "quorvane-resize-edge", GINT_TO_POINTER(1));
    GtkGesture* press = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), GDK_BUTTON_PRIMARY);
    g_signal_connect(press, "pressed", G_CALLBACK(on_pressed), GINT_TO_POINTER(static_cast<int>(spec.edge)));
    gtk_widget_add_controller(handle, GTK_EVENT_CONTROLLER(press));
    gtk_overlay_add_overlay(frame, handle);
  }
  auto on_state =
      +[](GObject* object, GParamSpec*, gpointer data) { show_for_state(GTK_WINDOW(object), GTK_WIDGET(data)); };
  g_signal_connect_object(window, "notify::maximized", G_CALLBACK(on_state), frame, GConnectFlags(0));
  g_signal_connect_object(window, "notify::fullscreened", G_CALLBACK(on_state), frame, GConnectFlags(0));
  show_for_state(window, GTK_WIDGET(frame));
}

}  // namespace qv::platform::gtk
