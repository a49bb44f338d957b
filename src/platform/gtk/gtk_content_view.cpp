#include "platform/gtk/gtk_content_view.h"

#include "platform/gtk/gtk_permissions.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/gtk_window_open.h"
#include "platform/gtk/script_evaluation.h"
#include "util/log.h"

namespace qv::platform::gtk {
namespace {

GtkContentView* self(gpointer data) { return static_cast<GtkContentView*>(data); }

// How long a view's first load waits for the window to lay the view out, once the window is on
// screen; and how long in all while the window is still to come (a restored session's windows show
// only once their chrome is ready, later on a busy machine).
constexpr guint kSizeWaitMs = 500;
constexpr guint kLongestSizeWaitMs = 10000;

// The frame asks for no size of its own: the overlay gives it the window's area less its margins.
void measure_frame(GtkWidget*, GtkOrientation, int, int* minimum, int* natural, int* minimum_baseline,
                   int* natural_baseline) {
  *minimum = 0;
  *natural = 0;
  *minimum_baseline = -1;
  *natural_baseline = -1;
}

std::string uri_of(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

// Every navigation goes past the program's policy; a refused one never leaves the view.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      // Nothing to show: the response becomes a download, which the session's download listener takes.
      auto* content = self(data);
      if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        content->note_main_frame_download(content->main_load_url());
      }
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NavigationRequest request;
  request.url = uri != nullptr ? uri : "";
  // WebKit does not tell a subframe's navigation from the main frame's here; the load events, which
  // are the main frame's alone, carry what is specific to it.
  request.main_frame = false;
  request.user_gesture = webkit_navigation_action_is_user_gesture(action);
  request.new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  auto* content = self(data);
  if (request.new_window) {
    // A link opened in a new window (a modifier, the middle button): the browser decides where it
    // opens, and only for what the user did. The engine opens nothing itself.
    webkit_policy_decision_ignore(decision);
    if (request.user_gesture) request_new_window(content, request.url, {}, {}, content->input_serial());
    return TRUE;
  }
  if (content->listener().on_navigation_requested(content->label(), request) == NavigationDecision::Deny) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // The view's own address can still show the previous page when the load starts; the load start
  // reports the address that was asked for. The main frame's next load always comes past here first.
  content->set_requested_url(request.url);
  use_navigation_with_policies(*content, decision, uri);
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* content = self(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED: {
      std::string requested = content->take_requested_url();
      content->set_main_load_url(requested.empty() ? uri_of(view) : requested);
      content->listener().on_load_started(content->label(), content->main_load_url());
      break;
    }
    case WEBKIT_LOAD_COMMITTED:
      content->on_committed();
      content->listener().on_load_committed(content->label(), uri_of(view));
      break;
    case WEBKIT_LOAD_FINISHED: content->listener().on_load_finished(content->label(), uri_of(view)); break;
    default: break;
  }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* failing_uri, GError* failure, gpointer data) {
  auto* content = self(data);
  LoadError error;
  error.domain = g_quark_to_string(failure->domain);
  error.code = failure->code;
  error.message = failure->message;
  error.cancelled =
      g_error_matches(failure, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(failure, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  content->listener().on_load_failed(content->label(), failing_uri != nullptr ? failing_uri : "", error);
  return TRUE;  // the program shows its own failed page
}

gboolean on_tls_failed(WebKitWebView*, char* failing_uri, GTlsCertificate*, GTlsCertificateFlags flags, gpointer data) {
  auto* content = self(data);
  LoadError error{"tls-certificate", static_cast<int>(flags), "the site's certificate is not trusted", false};
  content->listener().on_load_failed(content->label(), failing_uri != nullptr ? failing_uri : "", error);
  return TRUE;
}

// Page scripts post texts; anything else is not a report and is dropped here.
void on_page_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  auto* content = self(data);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  if (text == nullptr) return;
  content->listener().on_page_message(content->label(), text);
  g_free(text);
}

void add_scripts(WebKitUserContentManager* content_manager, const std::vector<std::string>& sources,
                 WebKitUserContentInjectedFrames frames, const char* world) {
  for (const auto& source : sources) {
    if (source.empty()) continue;
    WebKitUserScript* script =
        world != nullptr
            ? webkit_user_script_new_for_world(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                     nullptr);
    webkit_user_content_manager_add_script(content_manager, script);
    webkit_user_script_unref(script);
  }
}

// User-level sheets in every frame: a page's own rules of the same specificity still win over them.
void add_style_sheets(WebKitUserContentManager* content_manager, const std::vector<std::string>& sources) {
  for (const auto& source : sources) {
    if (source.empty()) continue;
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content_manager, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
}

// Page scripts and their reports live in an isolated world: the page cannot see or post to them.
WebKitUserContentManager* make_content_manager(const ContentViewConfig& config) {
  WebKitUserContentManager* content_manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content_manager, "quorvanePage", "quorvane-page");
  add_scripts(content_manager, config.frame_scripts, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, "quorvane-page");
  add_scripts(content_manager, config.page_scripts, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, "quorvane-page");
  add_scripts(content_manager, config.page_world_scripts, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  add_style_sheets(content_manager, config.frame_style_sheets);
  return content_manager;
}

WebKitSettings* make_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, TRUE);
  use_test_media_devices(settings);
  return settings;
}

void on_uri_changed(GObject*, GParamSpec*, gpointer data) {
  auto* content = self(data);
  content->listener().on_address_changed(content->label(), content->current_url());
}

void on_title_changed(GObject*, GParamSpec*, gpointer data) {
  auto* content = self(data);
  const char* title = webkit_web_view_get_title(content->web_view());
  content->listener().on_title_changed(content->label(), title != nullptr ? title : "");
}

void on_favicon_changed(GObject*, GParamSpec*, gpointer data) {
  auto* content = self(data);
  WebKitNetworkSession* view_session = webkit_web_view_get_network_session(content->web_view());
  WebKitFaviconDatabase* favicons =
      webkit_website_data_manager_get_favicon_database(webkit_network_session_get_website_data_manager(view_session));
  std::optional<std::string> favicon;
  if (favicons != nullptr) {
    char* uri = webkit_favicon_database_get_favicon_uri(favicons, content->current_url().c_str());
    if (uri != nullptr) favicon = std::string(uri);
    g_free(uri);
  }
  content->listener().on_favicon_changed(content->label(), favicon);
}

void on_audio_changed(GObject*, GParamSpec*, gpointer data) {
  auto* content = self(data);
  content->listener().on_audio_changed(content->label(), webkit_web_view_is_playing_audio(content->web_view()));
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* content = self(data);
  content->listener().on_web_process_crashed(content->label());
}

}  // namespace

GtkContentView::GtkContentView(GtkShell& shell, ContentViewConfig config, ContentViewListener& listener,
                               WebKitNetworkSession* session, WebKitWebContext* context)
    : shell_(shell), config_(std::move(config)), listener_(listener) {
  WebKitUserContentManager* content_manager = make_content_manager(config_);
  g_signal_connect(content_manager, "script-message-received::quorvanePage", G_CALLBACK(on_page_message), this);
  WebKitSettings* settings = make_settings();
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session", session,
                                       "user-content-manager", content_manager, "settings", settings, nullptr));
  g_object_unref(content_manager);
  g_object_unref(settings);
  g_object_ref_sink(view_);
  webkit_web_view_set_zoom_level(view_, config_.zoom);
  webkit_web_view_set_is_muted(view_, config_.muted);
  connect_engine_signals();
  build_frame();
  hide_now();

  if (!config_.url.empty()) navigate(config_.url);
}

void GtkContentView::connect_engine_signals() {
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create_window), this);
  // The engine lets a page open windows for a while after each press, as many as it likes; the
  // presses are numbered here so that each one opens one window at most.
  auto* presses = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(presses, GTK_PHASE_CAPTURE);
  g_signal_connect(presses, "event", G_CALLBACK(on_input_event), this);
  gtk_widget_add_controller(GTK_WIDGET(view_), presses);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
  g_signal_connect(view_, "notify::uri", G_CALLBACK(on_uri_changed), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(on_title_changed), this);
  g_signal_connect(view_, "notify::favicon", G_CALLBACK(on_favicon_changed), this);
  g_signal_connect(view_, "notify::is-playing-audio", G_CALLBACK(on_audio_changed), this);
  connect_permission_requests(*this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
}

gboolean GtkContentView::on_input_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
  switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_KEY_PRESS:
    case GDK_TOUCH_BEGIN: ++self(data)->input_serial_; break;
    default: break;
  }
  return FALSE;
}

void GtkContentView::build_frame() {
  frame_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  g_object_ref_sink(frame_);
  gtk_widget_add_css_class(frame_, "quorvane-content");
  gtk_widget_set_overflow(frame_, GTK_OVERFLOW_HIDDEN);
  // The frame fills the window less its margins (set_bounds), so it follows every size change of the
  // window in the same layout pass.
  gtk_widget_set_halign(frame_, GTK_ALIGN_FILL);
  gtk_widget_set_valign(frame_, GTK_ALIGN_FILL);
  // The frame is laid out whether its tab is shown or not, and gives the view its whole area even
  // while the view is hidden: a background tab's page has the size it will be shown at, and the
  // engine still draws nothing for a view that is not on screen.
  g_object_set_data(G_OBJECT(frame_), "quorvane-content-view", this);
  gtk_widget_set_layout_manager(frame_, gtk_custom_layout_new(nullptr, measure_frame, allocate_frame));
  gtk_box_append(GTK_BOX(frame_), GTK_WIDGET(view_));
  remap_redraw_ = std::make_unique<RemapRedraw>(GTK_WIDGET(view_), frame_);
  folding_hold_ = std::make_unique<FoldingHold>(frame_);
}

GtkContentView::~GtkContentView() {
  remap_redraw_.reset();
  folding_hold_.reset();
  cancel_pending_show();
  clear_size_wait();
  g_object_set_data(G_OBJECT(frame_), "quorvane-content-view", nullptr);
  g_signal_handlers_disconnect_by_data(view_, this);
  // A page script still being evaluated keeps the view alive after its tab has gone, out of any
  // window. A navigation it started before (a reload, a link) must not go on there: the engine
  // pictures the page it leaves for the back gesture, and that picture needs the view's window.
  webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(view_), FALSE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(ignore_every_navigation), nullptr);
  webkit_web_view_stop_loading(view_);
  // The engine may hold the view a while longer: an open print dialog of the page keeps it, and a
  // print the page queued behind that one comes once the dialog is answered. With no tab left to
  // show it over, such a print is dropped; the engine's own handler would run a dialog that nothing
  // answers and that keeps the program from ending.
  g_signal_connect(view_, "print",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  if (content != nullptr) g_signal_handlers_disconnect_by_data(content, this);
  if (GtkWidget* parent = gtk_widget_get_parent(frame_)) {
    if (GTK_IS_OVERLAY(parent)) gtk_overlay_remove_overlay(GTK_OVERLAY(parent), frame_);
  }
  webkit_web_view_try_close(view_);
  g_object_unref(view_);
  g_object_unref(frame_);
}

void GtkContentView::navigate(const std::string& url) {
  assert_on_main_thread(shell_);
  if (!sized_) {
    pending_url_ = url;
    if (size_before_window_shows()) return;
    if (size_wait_timeout_ == 0) {
      size_wait_timeout_ = g_timeout_add(
          kSizeWaitMs,
          +[](gpointer data) -> gboolean {
            auto* self = static_cast<GtkContentView*>(data);
            self->size_waited_ms_ += kSizeWaitMs;
            // A whole wait once the window is on screen, for its first layout.
            bool on_screen = gtk_widget_get_mapped(self->frame_);
            bool waited_on_screen = std::exchange(self->size_wait_on_screen_, on_screen);
            if (!waited_on_screen && self->size_waited_ms_ < kLongestSizeWaitMs) return G_SOURCE_CONTINUE;
            self->size_wait_timeout_ = 0;
            self->sized_ = true;
            self->start_pending_load();
            return G_SOURCE_REMOVE;
          },
          this);
    }
    return;
  }
  webkit_web_view_load_uri(view_, url.c_str());
}

// A window that is not on screen yet (a restored session's windows show once their chrome is ready)
// has not been laid out. Its size is already the one it will show at, unless the window manager is to
// choose it (a maximized or full-screen window), and the view's place in it has been given (below the
// chrome's bars: as the chrome reported them, as kept from the last run, or at their default height):
// the view is then laid out there now, so its page loads while the chrome still loads. The window's
// own first layout gives it the same area again.
bool GtkContentView::size_before_window_shows() {
  GtkWidget* parent = gtk_widget_get_parent(frame_);
  GtkRoot* root = gtk_widget_get_root(frame_);
  if (parent == nullptr || !GTK_IS_WINDOW(root) || gtk_widget_get_mapped(GTK_WIDGET(root))) return false;
  GtkWindow* window = GTK_WINDOW(root);
  if (gtk_window_is_maximized(window) || gtk_window_is_fullscreen(window)) return false;
  Window* holder = shell_.window(config_.window_label);
  if (holder == nullptr) return false;
  if (bounds_.width <= 0 || bounds_.height <= 0) return false;
  int minimum = 0;
  int natural = 0;
  gtk_widget_measure(frame_, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
  gtk_widget_measure(frame_, GTK_ORIENTATION_VERTICAL, -1, &minimum, &natural, nullptr, nullptr);
  // The frame's margins place it in the window's area, as in the window's own layout.
  Size size = holder->inner_size();
  GtkAllocation area{0, 0, size.width, size.height};
  gtk_widget_size_allocate(frame_, &area, -1);
  return sized_;
}

void GtkContentView::allocate_frame(GtkWidget* frame, int width, int height, int) {
  auto* self = static_cast<GtkContentView*>(g_object_get_data(G_OBJECT(frame), "quorvane-content-view"));
  int view_height = height;
  if (self != nullptr && self->folding_hold_) view_height = self->folding_hold_->view_height(view_height);
  if (self != nullptr && self->remap_redraw_) view_height = self->remap_redraw_->view_height(view_height);
  for (GtkWidget* child = gtk_widget_get_first_child(frame); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    int minimum = 0;
    int natural = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
    GtkAllocation area{0, 0, width, view_height};
    gtk_widget_size_allocate(child, &area, -1);
  }
  if (self != nullptr) self->on_sized(width, height);
}

void GtkContentView::on_sized(int width, int height) {
  if (sized_ || width <= 0 || height <= 0) return;
  sized_ = true;
  if (pending_url_.empty() || pending_load_source_ != 0) return;
  // Started after the layout pass: a load emits address events, and their handlers may lay the window
  // out again.
  pending_load_source_ = g_idle_add_full(
      G_PRIORITY_HIGH,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<GtkContentView*>(data);
        self->pending_load_source_ = 0;
        self->start_pending_load();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void GtkContentView::start_pending_load() {
  clear_size_wait();
  std::string url = std::exchange(pending_url_, std::string());
  if (!url.empty()) webkit_web_view_load_uri(view_, url.c_str());
}

void GtkContentView::clear_size_wait() {
  if (size_wait_timeout_ != 0) g_source_remove(size_wait_timeout_);
  size_wait_timeout_ = 0;
  if (pending_load_source_ != 0) g_source_remove(pending_load_source_);
  pending_load_source_ = 0;
}
void GtkContentView::reload() {
  assert_on_main_thread(shell_);
  webkit_web_view_reload(view_);
}
void GtkContentView::stop() {
  assert_on_main_thread(shell_);
  pending_url_.clear();
  webkit_web_view_stop_loading(view_);
}
void GtkContentView::go_back() {
  assert_on_main_thread(shell_);
  webkit_web_view_go_back(view_);
}
void GtkContentView::go_forward() {
  assert_on_main_thread(shell_);
  webkit_web_view_go_forward(view_);
}
bool GtkContentView::can_go_back() const {
  assert_on_main_thread(shell_);
  return webkit_web_view_can_go_back(view_);
}
bool GtkContentView::can_go_forward() const {
  assert_on_main_thread(shell_);
  return webkit_web_view_can_go_forward(view_);
}
std::string GtkContentView::current_url() const {
  assert_on_main_thread(shell_);
  return uri_of(view_);
}
bool GtkContentView::is_loading() const {
  assert_on_main_thread(shell_);
  return !pending_url_.empty() || webkit_web_view_is_loading(view_);
}
bool GtkContentView::is_visible() const {
  assert_on_main_thread(shell_);
  return wanted_visible_;
}
void GtkContentView::focus() {
  assert_on_main_thread(shell_);
  if (!has_document_) {
    focus_on_commit_ = window_input_serial();
    return;
  }
  if (show_tick_ != 0) {
    focus_on_show_ = true;
    return;
  }
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}
void GtkContentView::set_zoom(double zoom) {
  assert_on_main_thread(shell_);
  config_.zoom = zoom;
  webkit_web_view_set_zoom_level(view_, zoom);
}
void GtkContentView::set_muted(bool muted) {
  assert_on_main_thread(shell_);
  config_.muted = muted;
  webkit_web_view_set_is_muted(view_, muted);
}

void GtkContentView::set_bounds(Rect bounds) {
  assert_on_main_thread(shell_);
  if (folding_hold_) folding_hold_->bounds_changed(bounds_, bounds);
  bounds_ = bounds;
  // The rectangle was measured against the window's size now. Kept as distances from the window's
  // four edges, it stays right when the window is maximized, restored, made full screen or resized by
  // the window manager, also before the program hears of the new size and lays the window out again.
  Size window{bounds.x + bounds.width, bounds.y + bounds.height};
  if (Window* holder = shell_.window(config_.window_label)) window = holder->inner_size();
  gtk_widget_set_margin_start(frame_, std::max(0, bounds.x));
  gtk_widget_set_margin_top(frame_, std::max(0, bounds.y));
  gtk_widget_set_margin_end(frame_, std::max(0, window.width - bounds.x - bounds.width));
  gtk_widget_set_margin_bottom(frame_, std::max(0, window.height - bounds.y - bounds.height));
  if (!sized_ && !pending_url_.empty()) size_before_window_shows();
}

// A view shown and hidden again before the window's next frame (a restore opens every tab in turn, each
// one active for a moment) never reaches the screen: the engine never starts drawing its page, and its
// process stays as small as that of a tab never shown. So a view is shown at the next frame.
void GtkContentView::set_visible(bool visible) {
  assert_on_main_thread(shell_);
  wanted_visible_ = visible;
  if (!visible) {
    cancel_pending_show();
    hide_now();
    return;
  }
  if (gtk_widget_get_child_visible(GTK_WIDGET(view_)) || show_tick_ != 0) return;
  GtkWidget* parent = gtk_widget_get_parent(frame_);
  if (parent == nullptr || !gtk_widget_get_mapped(parent)) {
    show_now();
    return;
  }
  // Held while the callback waits: the window may go first, taking its callbacks with it.
  show_tick_parent_ = GTK_WIDGET(g_object_ref(parent));
  show_tick_ = gtk_widget_add_tick_callback(
      parent,
      +[](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
        auto* self = static_cast<GtkContentView*>(data);
        self->show_tick_ = 0;
        g_clear_object(&self->show_tick_parent_);
        self->show_now();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void GtkContentView::show_now() {
  gtk_widget_set_child_visible(GTK_WIDGET(view_), TRUE);
  gtk_widget_set_can_target(frame_, TRUE);
  if (focus_on_show_) gtk_widget_grab_focus(GTK_WIDGET(view_));
  focus_on_show_ = false;
}

void GtkContentView::on_committed() {
  if (has_document_) return;
  has_document_ = true;
  auto asked = std::exchange(focus_on_commit_, std::nullopt);
  if (asked && *asked == window_input_serial() && wanted_visible_) focus();
}

std::uint64_t GtkContentView::window_input_serial() const {
  auto* window = dynamic_cast<GtkBrowserWindow*>(shell_.window(config_.window_label));
  return window != nullptr ? window->input_serial() : 0;
}

// Out of sight and out of reach of the pointer: a hidden frame may lie over the shown one.
void GtkContentView::hide_now() {
  focus_on_commit_.reset();
  gtk_widget_set_child_visible(GTK_WIDGET(view_), FALSE);
  gtk_widget_set_can_target(frame_, FALSE);
}

void GtkContentView::cancel_pending_show() {
  if (show_tick_ != 0) gtk_widget_remove_tick_callback(show_tick_parent_, show_tick_);
  show_tick_ = 0;
  g_clear_object(&show_tick_parent_);
  focus_on_show_ = false;
}

void GtkContentView::flush_pending_show() {
  if (show_tick_ == 0) return;
  bool focus = focus_on_show_;
  cancel_pending_show();
  focus_on_show_ = focus;
  show_now();
}

void GtkContentView::evaluate(const std::string& script, std::function<void(Result<Json>)> done) {
  assert_on_main_thread(shell_);
  evaluate_expression(view_, script, nullptr, std::move(done));
}

Status GtkContentView::force_dark_color_scheme() {
  assert_on_main_thread(shell_);
  // The colour scheme a page sees follows the GTK theme of the whole display; no call sets it for
  // one web view.
  return error("WebKitGTK cannot emulate a dark colour scheme for one web view");
}

void GtkContentView::evaluate_in_page_scripts(const std::string& script, std::function<void(Result<Json>)> done) {
  assert_on_main_thread(shell_);
  evaluate_expression(view_, script, "quorvane-page", std::move(done));
}

void GtkContentView::toggle_inspector() {
  assert_on_main_thread(shell_);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
}

bool GtkContentView::inspector_open() const {
  return webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(view_)) != nullptr;
}

Status GtkContentView::print() {
  assert_on_main_thread(shell_);
  // The page prints itself, so it sees its own print events; the engine shows its print dialog.
  webkit_web_view_evaluate_javascript(view_, "window.print()", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  return ok_status();
}

}  // namespace qv::platform::gtk
