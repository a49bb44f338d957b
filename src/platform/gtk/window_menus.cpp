// The native menus a browser window pops up over itself: the tab menu and the page menu, drawn as
// popovers at the pointer.
#include <utility>

#include "platform/gtk/gtk_shell.h"

namespace qv::platform::gtk {
namespace {

// Menu labels are plain text: GTK reads "_" in a menu label as a mnemonic mark unless doubled.
std::string plain_menu_label(const std::string& label) {
  std::string out;
  for (char c : label) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

// Where the pointer is over `window`, in the coordinates of `widget`.
GdkRectangle pointer_rect(GtkWindow* window, GtkWidget* widget) {
  GdkRectangle rect{0, 0, 1, 1};
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window))));
  double x = 0, y = 0;
  if (surface == nullptr || pointer == nullptr || !gdk_surface_get_device_position(surface, pointer, &x, &y, nullptr)) {
    return rect;
  }
  double origin_x = 0, origin_y = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window), &origin_x, &origin_y);
  double wx = 0, wy = 0;
  gtk_widget_translate_coordinates(GTK_WIDGET(window), widget, x - origin_x, y - origin_y, &wx, &wy);
  rect.x = static_cast<int>(wx);
  rect.y = static_cast<int>(wy);
  return rect;
}

}  // namespace

Status GtkBrowserWindow::popup_menu(const std::vector<MenuItem>& items) {
  assert_on_main_thread(shell_);
  if (!menu_actions_installed_) {
    GSimpleActionGroup* group = g_simple_action_group_new();
    GSimpleAction* choose = g_simple_action_new("choose", G_VARIANT_TYPE_STRING);
    g_signal_connect(choose, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* id, gpointer data) {
                       auto* self = static_cast<GtkBrowserWindow*>(data);
                       self->shell_.deliver_menu_event(self->label(), g_variant_get_string(id, nullptr));
                     }),
                     this);
    g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(choose));
    g_object_unref(choose);
    gtk_widget_insert_action_group(GTK_WIDGET(window_), "qvmenu", G_ACTION_GROUP(group));
    g_object_unref(group);
    menu_actions_installed_ = true;
  }
  // Separators split the items into sections, which the popover draws with a line between them.
  GMenu* menu = g_menu_new();
  GMenu* section = g_menu_new();
  auto close_section = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
      g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
    section = g_menu_new();
  };
  for (const MenuItem& item : items) {
    if (item.is_separator()) {
      close_section();
      continue;
    }
    GMenuItem* entry = g_menu_item_new(plain_menu_label(item.label).c_str(), nullptr);
    g_menu_item_set_action_and_target_value(entry, "qvmenu.choose", g_variant_new_string(item.id.c_str()));
    g_menu_append_item(section, entry);
    g_object_unref(entry);
  }
  close_section();
  g_object_unref(section);
  if (g_menu_model_get_n_items(G_MENU_MODEL(menu)) == 0) {
    g_object_unref(menu);
    return error("the menu has no items");
  }
  // One menu at a time: a menu still open goes before the next appears, so a choice always belongs
  // to the menu on screen.
  close_open_menu();
  GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(menu));
  g_object_unref(menu);
  gtk_widget_set_parent(popover, overlay_);
  gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
  gtk_widget_set_halign(popover, GTK_ALIGN_START);
  GdkRectangle at = pointer_rect(window_, overlay_);
  gtk_popover_set_pointing_to(GTK_POPOVER(popover), &at);
  gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
  // The popover is dropped once closed; its item's action has run by then.
  g_signal_connect(popover, "closed", G_CALLBACK(+[](GtkPopover* closed, gpointer data) {
                     auto* self = static_cast<GtkBrowserWindow*>(data);
                     if (self->open_popover_ == GTK_WIDGET(closed)) {
                       self->open_popover_ = nullptr;
                       self->open_items_.clear();
                     }
                     g_idle_add_once([](gpointer widget) { gtk_widget_unparent(GTK_WIDGET(widget)); }, closed);
                   }),
                   this);
  open_popover_ = popover;
  open_items_ = items;
  gtk_popover_popup(GTK_POPOVER(popover));
  return ok_status();
}

void GtkBrowserWindow::close_open_menu() {
  if (open_popover_ == nullptr) return;
  GtkWidget* popover = std::exchange(open_popover_, nullptr);
  open_items_.clear();
  gtk_popover_popdown(GTK_POPOVER(popover));
}

std::optional<std::vector<MenuItem>> GtkBrowserWindow::open_menu() const {
  if (open_popover_ != nullptr) return open_items_;
  if (!engine_menu_items_.empty()) return engine_menu_items_;
  return std::nullopt;
}

Status GtkBrowserWindow::choose_open_menu_item(const std::string& label) {
  assert_on_main_thread(shell_);
  if (open_popover_ == nullptr) return error("no menu is open");
  for (const MenuItem& item : open_items_) {
    if (item.is_separator() || item.label != label) continue;
    std::string id = item.id;
    close_open_menu();
    shell_.deliver_menu_event(this->label(), id);
    return ok_status();
  }
  return error("the open menu has no item labelled " + label);
}

}  // namespace qv::platform::gtk
