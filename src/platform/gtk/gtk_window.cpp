#include "platform/gtk/gtk_shell.h"

#include <utility>

#include "platform/gtk/heap_trim.h"
#include "platform/gtk/resize_handles.h"
#include "platform/gtk/script_evaluation.h"
#include "platform/gtk/x11_screen.h"
#include "platform/screen_fit.h"
#include "util/log.h"

namespace qv::platform::gtk {
namespace {

// Follows the primary button on the chrome: where the last press happened (in surface coordinates),
// whether the pointer has since moved past the drag threshold with the button held, and its release.
// The events go on to the chrome's page untouched.
gboolean on_chrome_event(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer data) {
  auto* window = static_cast<GtkBrowserWindow*>(data);
  LastPress& press = window->last_press;
  double x = 0, y = 0;
  switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
      if (gdk_button_event_get_button(event) != GDK_BUTTON_PRIMARY || !gdk_event_get_position(event, &x, &y)) break;
      press = LastPress{};
      press.device = gdk_event_get_device(event);
      press.button = GDK_BUTTON_PRIMARY;
      press.x = x;
      press.y = y;
      press.time = gdk_event_get_time(event);
      press.held = true;
      break;
    case GDK_MOTION_NOTIFY:
      if (!press.held || !gdk_event_get_position(event, &x, &y)) break;
      press.latest_time = gdk_event_get_time(event);
      if (!press.moved) {
        press.moved = gtk_drag_check_threshold(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)),
                                               static_cast<int>(press.x), static_cast<int>(press.y),
                                               static_cast<int>(x), static_cast<int>(y));
      }
      if (press.moved && press.move_wanted) window->begin_move();
      break;
    case GDK_BUTTON_RELEASE:
      if (gdk_button_event_get_button(event) != GDK_BUTTON_PRIMARY) break;
      press.held = false;
      press.move_wanted = false;
      break;
    default: break;
  }
  return FALSE;
}

// How long a shown window waits for its chrome before it is mapped anyway.
constexpr guint kRevealTimeoutMs = 3000;
// How long a mounted chrome may take to report ready (its first answers, such as a private window's
// theme, are applied by then) before its window is mapped.
constexpr guint kSettleTimeoutMs = 250;
// A chrome whose process ends again within this time of its last restart waits this long to load again.
constexpr guint kChromeRestartPauseUs = 5'000'000;

// Resolves once the chrome document's root element holds its view (at once when it has no root).
constexpr const char* kChromeMountedScript = R"JS(new Promise((resolve) => {
  const root = document.getElementById('root');
  const mounted = () => !root || root.childElementCount > 0;
  if (mounted()) return resolve(true);
  const observer = new MutationObserver(() => {
    if (mounted()) { observer.disconnect(); resolve(true); }
  });
  observer.observe(root, { childList: true });
}))JS";

// The chrome document's background colour, or null when it has none.
constexpr const char* kBackdropScript = R"JS((() => {
  for (const element of [document.body, document.documentElement]) {
    const colour = element ? getComputedStyle(element).backgroundColor : '';
    if (colour && colour !== 'transparent' && colour !== 'rgba(0, 0, 0, 0)') return colour;
  }
  return null;
})())JS";

// The editing command that Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y stands for, or null for any other key.
const char* undo_command_for(guint keyval, GdkModifierType state) {
  auto modifiers = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK | GDK_SUPER_MASK);
  const guint key = gdk_keyval_to_lower(keyval);
  if (key == GDK_KEY_z && modifiers == GDK_CONTROL_MASK) return WEBKIT_EDITING_COMMAND_UNDO;
  if (key == GDK_KEY_z && modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) return WEBKIT_EDITING_COMMAND_REDO;
  if (key == GDK_KEY_y && modifiers == GDK_CONTROL_MASK) return WEBKIT_EDITING_COMMAND_REDO;
  return nullptr;
}

// The web view that holds the window's focus, if one does.
WebKitWebView* focused_web_view(GtkWindow* window) {
  for (GtkWidget* widget = gtk_root_get_focus(GTK_ROOT(window)); widget != nullptr;
       widget = gtk_widget_get_parent(widget)) {
    if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  }
  return nullptr;
}

// Where the top-left corner of the window of `surface` goes when it is wanted at `wanted`: wholly on
// the screen where it fits, since a window asked for near an edge would otherwise hang past it with its
// buttons out of reach.
ScreenPoint on_screen(GtkWindow* window, GdkSurface* surface, ScreenPoint wanted) {
  GdkRectangle work;
  if (!x11_work_area_at(gdk_surface_get_display(surface), wanted.x, wanted.y, &work)) return wanted;
  // The surface is not sized yet when the window maps; it takes the window's default size.
  Size size{gdk_surface_get_width(surface), gdk_surface_get_height(surface)};
  if (size.width <= 1 || size.height <= 1) gtk_window_get_default_size(window, &size.width, &size.height);
  return fit_window_in(wanted, size, ScreenArea{work.x, work.y, work.width, work.height});
}

}  // namespace

GtkBrowserWindow::GtkBrowserWindow(GtkShell& shell, const WindowConfig& config)
    : shell_(shell), label_(config.label), remember_state_(config.remember_state), chrome_config_(config) {
  window_ = GTK_WINDOW(gtk_application_window_new(shell.application()));
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, config.title.c_str());
  gtk_widget_set_name(GTK_WIDGET(window_), ("quorvane-window-" + label_).c_str());
  gtk_window_set_decorated(window_, config.decorations);
  gtk_window_set_resizable(window_, config.resizable);
  gtk_widget_set_size_request(GTK_WIDGET(window_), config.min_width, config.min_height);
  int width = config.width, height = config.height;
  bool maximized = false;
  if (auto stored = shell.window_state().find(label_)) {
    width = std::max(stored->width, config.min_width);
    height = std::max(stored->height, config.min_height);
    maximized = stored->maximized;
    chrome_height_ = stored->chrome_height;
  }
  gtk_window_set_default_size(window_, width, height);
  if (maximized) gtk_window_maximize(window_);
  gtk_window_set_icon_name(window_, shell.config().application_id.c_str());
  trim_heap_after_frames_of(window_);
  release_watch_ = std::make_unique<ButtonReleaseWatch>(shell.application(), window_);
  if (config.position) {
    // GTK places no window; the system's own call does, once the window first shows.
    pending_position_ = config.position;
    g_signal_connect(window_, "map", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                       auto* self = static_cast<GtkBrowserWindow*>(data);
                       auto corner = std::exchange(self->pending_position_, std::nullopt);
                       GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
                       if (!corner || surface == nullptr) return;
                       corner = on_screen(GTK_WINDOW(widget), surface, *corner);
                       const int scale = gdk_surface_get_scale_factor(surface);
                       x11_move_toplevel(surface, corner->x * scale, corner->y * scale);
                     }),
                     this);
  }

  overlay_ = gtk_overlay_new();
  if (!config.decorations && config.resizable) {
    // The handles lie over a frame of their own, so that every view laid over the window stays below them.
    GtkWidget* frame = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(frame), overlay_);
    gtk_window_set_child(window_, frame);
    add_resize_handles(window_, GTK_OVERLAY(frame));
  } else {
    gtk_window_set_child(window_, overlay_);
  }
  install_chrome_view();

  // WebKit leaves Ctrl+Tab to GTK, which moves the focus with it, so no web view ever sees it: the
  // window takes it first and hands it to the chrome as the next-tab shortcut.
  auto* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                                  gpointer data) -> gboolean {
                     auto modifiers = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK);
                     if (keyval != GDK_KEY_Tab || modifiers != GDK_CONTROL_MASK) return FALSE;
                     static_cast<GtkBrowserWindow*>(data)->deliver_event("shortcut", Json("next-tab"));
                     return TRUE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(window_), keys);
  // WebKit has no key of its own for undo and redo: a page that leaves Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y
  // unhandled hands it back, and the window runs the editing command in the view that has the focus.
  auto* edit_keys = gtk_event_controller_key_new();
  g_signal_connect(edit_keys, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                                  gpointer data) -> gboolean {
                     const char* command = undo_command_for(keyval, state);
                     if (command == nullptr) return FALSE;
                     WebKitWebView* view = focused_web_view(static_cast<GtkBrowserWindow*>(data)->gtk_window());
                     if (view == nullptr) return FALSE;
                     webkit_web_view_execute_editing_command(view, command);
                     return TRUE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(window_), edit_keys);
  auto* presses = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(presses, GTK_PHASE_CAPTURE);
  g_signal_connect(presses, "event",
                   G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer data) -> gboolean {
                     auto type = gdk_event_get_event_type(event);
                     if (type == GDK_BUTTON_PRESS || type == GDK_KEY_PRESS || type == GDK_TOUCH_BEGIN) {
                       ++static_cast<GtkBrowserWindow*>(data)->input_serial_;
                     }
                     return FALSE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(window_), presses);

  // The native surface and its renderer are made while the chrome loads, rather than when the window
  // is first mapped; but after the work already queued (the setup step, the first tab's view and its
  // load), since making the renderer holds the main thread for a while.
  realize_idle_ = g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<GtkBrowserWindow*>(data);
        self->realize_idle_ = 0;
        gtk_widget_realize(GTK_WIDGET(self->window_));
        return G_SOURCE_REMOVE;
      },
      this, nullptr);

  g_signal_connect(
      window_, "notify::is-active", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
        auto* self = static_cast<GtkBrowserWindow*>(data);
        bool active = gtk_window_is_active(self->gtk_window());
        self->deliver_event(active ? "quorvane://focus" : "quorvane://blur", nullptr);
        self->notify(WindowEvent{active ? WindowEventKind::Focused : WindowEventKind::Blurred, self->inner_size()});
      }),
      this);
  auto on_resize = +[](GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkBrowserWindow*>(data);
    self->notify(WindowEvent{WindowEventKind::Resized, self->inner_size()});
  };
  g_signal_connect(window_, "notify::default-width", G_CALLBACK(on_resize), this);
  g_signal_connect(window_, "notify::default-height", G_CALLBACK(on_resize), this);
  g_signal_connect(window_, "notify::maximized", G_CALLBACK(on_resize), this);
  // The chrome draws the maximize button, which turns into "restore" while the window is maximized.
  g_signal_connect(window_, "notify::maximized", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                     auto* self = static_cast<GtkBrowserWindow*>(data);
                     self->deliver_event("quorvane://maximized",
                                         Json(static_cast<bool>(gtk_window_is_maximized(self->gtk_window()))));
                   }),
                   this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_resize), this);
  g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                     auto* self = static_cast<GtkBrowserWindow*>(data);
                     self->remember_state();
                     self->notify(WindowEvent{WindowEventKind::CloseRequested, self->inner_size()});
                     return FALSE;
                   }),
                   this);
}

void GtkBrowserWindow::on_removed() {
  notify(WindowEvent{WindowEventKind::Destroyed, inner_size()});
  shell_.forget_window(label_);
}

void GtkBrowserWindow::install_chrome_view() {
  chrome_view_ = create_chrome_view(shell_, *this, chrome_config_);
  // Held past the window's end: the window drops its widgets when it is destroyed, and this object
  // goes an event later, taking its signal handlers off the view.
  g_object_ref_sink(chrome_view_);
  gtk_overlay_set_child(GTK_OVERLAY(overlay_), GTK_WIDGET(chrome_view_));

  // A gesture would lose the press to the web view's own gestures; the raw events are always seen.
  auto* buttons = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(buttons, GTK_PHASE_CAPTURE);
  g_signal_connect(buttons, "event", G_CALLBACK(on_chrome_event), this);
  gtk_widget_add_controller(GTK_WIDGET(chrome_view_), buttons);
  watch_chrome_start();
}

void GtkBrowserWindow::watch_chrome_start() {
  g_signal_connect(chrome_view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto* self = static_cast<GtkBrowserWindow*>(data);
                     if (event != WEBKIT_LOAD_FINISHED || self->chrome_ready_) return;
                     std::weak_ptr<bool> alive = self->alive_;
                     evaluate_expression(self->chrome_view(), kChromeMountedScript, nullptr,
                                         [self, alive](Result<Json>) {
                                           if (!alive.expired()) self->on_chrome_mounted();
                                         });
                   }),
                   this);
  g_signal_connect(chrome_view_, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) -> gboolean {
                     static_cast<GtkBrowserWindow*>(data)->on_chrome_ready(false);
                     return FALSE;
                   }),
                   this);
  g_signal_connect(chrome_view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
                     auto* self = static_cast<GtkBrowserWindow*>(data);
                     self->on_chrome_ready(false);
                     if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) self->restart_chrome();
                   }),
                   this);
}

// The chrome's web process ended under it (a fault, or the system reclaiming its memory): the window
// would keep the chrome's last frame and answer no click or key, with no frame of its own to close it
// by. It gets a new chrome view, which reads the window's tabs and state afresh. Every window's chrome
// ended with the one process they share; the first new view starts a new one and the others join it.
// A chrome that ends again soon after is replaced only after a pause, so a chrome that cannot run
// never keeps the machine busy starting it.
void GtkBrowserWindow::restart_chrome() {
  chrome_process_ended_ = true;
  if (chrome_restart_timeout_ != 0) return;
  gint64 now = g_get_monotonic_time();
  bool soon_after_last = chrome_restarted_at_ != 0 && now - chrome_restarted_at_ < kChromeRestartPauseUs;
  log_line("quorvane: the chrome of window `" + label_ + "` stopped; loading it again");
  chrome_restart_timeout_ = g_timeout_add(
      soon_after_last ? kChromeRestartPauseUs / 1000 : 0,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<GtkBrowserWindow*>(data);
        self->chrome_restart_timeout_ = 0;
        self->chrome_restarted_at_ = g_get_monotonic_time();
        self->replace_chrome_view();
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkBrowserWindow::replace_chrome_view() {
  WebKitWebView* ended = chrome_view_;
  const bool focused = gtk_widget_has_focus(GTK_WIDGET(ended));
  g_signal_handlers_disconnect_by_data(ended, this);
  install_chrome_view();
  chrome_process_ended_ = false;
  if (focused) gtk_widget_grab_focus(GTK_WIDGET(chrome_view_));
  g_object_unref(ended);
}

void GtkBrowserWindow::on_chrome_mounted() {
  if (chrome_ready_ || settle_timeout_ != 0) return;
  settle_timeout_ = g_timeout_add(
      kSettleTimeoutMs,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<GtkBrowserWindow*>(data);
        self->settle_timeout_ = 0;
        self->on_chrome_ready(true);
        return G_SOURCE_REMOVE;
      },
      this);
}

// Between the window's mapping and the chrome's first frame the window shows its own background and
// the chrome view's: both take the chrome document's colour, so that moment looks like the chrome.
void GtkBrowserWindow::paint_backdrop(const std::string& colour) {
  GdkRGBA rgba;
  if (!gdk_rgba_parse(&rgba, colour.c_str())) return;
  webkit_web_view_set_background_color(chrome_view_, &rgba);
  char* text = gdk_rgba_to_string(&rgba);
  std::string css = "#" + std::string(gtk_widget_get_name(GTK_WIDGET(window_))) + " { background-color: " + text +
                    "; }";
  g_free(text);
  if (backdrop_css_ == nullptr) {
    backdrop_css_ = gtk_css_provider_new();
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window_)),
                                               GTK_STYLE_PROVIDER(backdrop_css_),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  gtk_css_provider_load_from_data(backdrop_css_, css.c_str(), -1);
}

void GtkBrowserWindow::on_chrome_ready(bool responsive) {
  bool first = !chrome_ready_;
  chrome_ready_ = true;
  for (guint* source : {&reveal_timeout_, &settle_timeout_}) {
    if (*source != 0) g_source_remove(*source);
    *source = 0;
  }
  if (!show_pending_) return;
  // A chrome that failed, or is too slow, shows its window at once: no question goes to its page.
  if (!responsive) {
    show_pending_ = false;
    gtk_window_present(window_);
    return;
  }
  if (!first) return;  // the backdrop is being read already
  std::weak_ptr<bool> alive = alive_;
  evaluate_expression(chrome_view_, kBackdropScript, nullptr, [this, alive](Result<Json> backdrop) {
    if (alive.expired() || !show_pending_) return;
    show_pending_ = false;
    if (backdrop && backdrop->is_string()) paint_backdrop(backdrop->get<std::string>());
    gtk_window_present(window_);
  });
}

GtkBrowserWindow::~GtkBrowserWindow() {
  *alive_ = false;
  alive_.reset();
  if (reveal_timeout_ != 0) g_source_remove(reveal_timeout_);
  if (settle_timeout_ != 0) g_source_remove(settle_timeout_);
  if (realize_idle_ != 0) g_source_remove(realize_idle_);
  if (chrome_restart_timeout_ != 0) g_source_remove(chrome_restart_timeout_);
  if (chrome_view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(chrome_view_, this);
    g_object_unref(chrome_view_);
  }
  if (backdrop_css_ != nullptr) {
    gtk_style_context_remove_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(backdrop_css_));
    g_object_unref(backdrop_css_);
  }
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_object_unref(window_);
  }
}

void GtkBrowserWindow::remember_state() {
  if (!remember_state_ || !gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  int width = 0, height = 0;
  gtk_window_get_default_size(window_, &width, &height);
  shell_.window_state().remember(label_,
                                 StoredWindowState{width, height, static_cast<bool>(gtk_window_is_maximized(window_)),
                                                   chrome_height_});
}

// Kept in memory and written with the window's size when the window closes: the chrome reports a
// new height on every frame while its bars animate.
void GtkBrowserWindow::remember_chrome_height(double height) {
  assert_on_main_thread(shell_);
  if (remember_state_) chrome_height_ = height;
}

Status GtkBrowserWindow::show() {
  assert_on_main_thread(shell_);
  if (chrome_ready_ && !show_pending_) {
    gtk_window_present(window_);
    return ok_status();
  }
  if (show_pending_) return ok_status();
  show_pending_ = true;
  if (reveal_timeout_ == 0) {
    reveal_timeout_ = g_timeout_add(
        kRevealTimeoutMs,
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<GtkBrowserWindow*>(data);
          self->reveal_timeout_ = 0;
          log_line("quorvane: the chrome of window `" + self->label() +
                   "` is slow to start; showing the window anyway");
          self->on_chrome_ready(false);
          return G_SOURCE_REMOVE;
        },
        this);
  }
  return ok_status();
}

void GtkBrowserWindow::hide() {
  assert_on_main_thread(shell_);
  show_pending_ = false;
  gtk_widget_set_visible(GTK_WIDGET(window_), FALSE);
}
void GtkBrowserWindow::focus() {
  assert_on_main_thread(shell_);
  if (show_pending_) return;  // presented, and so focused, once the chrome is ready
  gtk_window_present(window_);
}
void GtkBrowserWindow::focus_chrome() {
  assert_on_main_thread(shell_);
  gtk_widget_grab_focus(GTK_WIDGET(chrome_view_));
}
void GtkBrowserWindow::close() {
  assert_on_main_thread(shell_);
  // GTK ignores a close request for a window that is not realized (a hidden one); such a window
  // goes through the same close handling and is destroyed directly.
  if (!gtk_widget_get_realized(GTK_WIDGET(window_))) {
    notify(WindowEvent{WindowEventKind::CloseRequested, inner_size()});
    gtk_window_destroy(window_);
    return;
  }
  gtk_window_close(window_);
}
bool GtkBrowserWindow::is_visible() const {
  assert_on_main_thread(shell_);
  return show_pending_ || gtk_widget_get_visible(GTK_WIDGET(window_));
}
bool GtkBrowserWindow::is_focused() const {
  assert_on_main_thread(shell_);
  return gtk_window_is_active(window_);
}
bool GtkBrowserWindow::is_maximized() const {
  assert_on_main_thread(shell_);
  return gtk_window_is_maximized(window_);
}
Result<bool> GtkBrowserWindow::is_fullscreen() const {
  assert_on_main_thread(shell_);
  return static_cast<bool>(gtk_window_is_fullscreen(window_));
}

Status GtkBrowserWindow::set_fullscreen(bool fullscreen) {
  assert_on_main_thread(shell_);
  if (fullscreen) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
  return ok_status();
}

void GtkBrowserWindow::set_title(const std::string& title) {
  assert_on_main_thread(shell_);
  gtk_window_set_title(window_, title.c_str());
}

Size GtkBrowserWindow::inner_size() const {
  assert_on_main_thread(shell_);
  int width = gtk_widget_get_width(GTK_WIDGET(window_));
  int height = gtk_widget_get_height(GTK_WIDGET(window_));
  if (width == 0 || height == 0) gtk_window_get_default_size(window_, &width, &height);
  return Size{width, height};
}

Status GtkBrowserWindow::set_size(Size size) {
  assert_on_main_thread(shell_);
  if (size.width <= 0 || size.height <= 0) return error("a window size must be positive");
  int min_width = 0, min_height = 0;
  gtk_widget_get_size_request(GTK_WIDGET(window_), &min_width, &min_height);
  gtk_widget_set_size_request(GTK_WIDGET(window_), std::min(min_width, size.width), std::min(min_height, size.height));
  if (gtk_window_is_maximized(window_)) gtk_window_unmaximize(window_);
  gtk_window_set_default_size(window_, size.width, size.height);
  return ok_status();
}

// The chrome asks on the press itself. Handing the pointer to the window manager then would turn a
// plain click into a move that lasts until the next click (the release can reach neither the manager
// nor us), and the second press of a double click would never reach the chrome. So the move starts
// only once the pointer has moved past the drag threshold with the button still held; a press that
// is released first stays a click.
void GtkBrowserWindow::start_dragging() {
  assert_on_main_thread(shell_);
  if (!last_press.held) return;
  last_press.move_wanted = true;
  if (last_press.moved) begin_move();
}

void GtkBrowserWindow::begin_move() {
  LastPress press = last_press;
  last_press.held = false;
  last_press.move_wanted = false;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface) || press.device == nullptr) return;
  gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), press.device, press.button, press.x, press.y,
                          press.latest_time != 0 ? press.latest_time : press.time);
}

void GtkBrowserWindow::toggle_maximize() {
  assert_on_main_thread(shell_);
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

void GtkBrowserWindow::minimize() {
  assert_on_main_thread(shell_);
  gtk_window_minimize(window_);
}

void GtkBrowserWindow::add_event_listener(EventListener listener) {
  assert_on_main_thread(shell_);
  listeners_.push_back(std::move(listener));
}

void GtkBrowserWindow::watch_button_release(std::function<void(const ButtonRelease&)> released) {
  assert_on_main_thread(shell_);
  release_watch_->start([this, released = std::move(released)](const ReleaseSeen& seen) {
    ButtonRelease release = seen.release;
    for (Window* window : shell_.windows()) {
      if (static_cast<GtkBrowserWindow*>(window)->gtk_window() == seen.topmost) release.window = window->label();
    }
    released(release);
  });
}

void GtkBrowserWindow::stop_button_release_watch() {
  assert_on_main_thread(shell_);
  release_watch_->stop();
}

bool GtkBrowserWindow::primary_button_held() const {
  X11Pointer pointer;
  return x11_pointer(gtk_widget_get_display(GTK_WIDGET(window_)), &pointer) && pointer.primary_held;
}

void GtkBrowserWindow::notify(const WindowEvent& event) {
  auto listeners = listeners_;
  for (auto& listener : listeners) listener(event);
}

void GtkBrowserWindow::deliver_event(const std::string& event, const Json& payload) {
  std::string script = "window.__QUORVANE_DELIVER__ && window.__QUORVANE_DELIVER__(" + to_compact_text(Json(event)) +
                       "," + to_compact_text(payload) + ")";
  webkit_web_view_evaluate_javascript(chrome_view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkBrowserWindow::evaluate_in_chrome(const std::string& script, std::function<void(Result<Json>)> done) {
  assert_on_main_thread(shell_);
  evaluate_expression(chrome_view_, script, nullptr, std::move(done));
}

}  // namespace qv::platform::gtk
