/*
 * Passes WebKit's permission signals to the content view's listener as requests that can be
 * answered after the signal has returned. Each request is described from its engine type, wrapped
 * in a shared object that keeps the engine's request alive, and settled by the first allow or
 * deny. Autoplay takes another path: the listener must answer at once, because the navigation
 * continues with that answer. The mock devices and the notification reset act directly on WebKit's
 * settings and context.
 */
#include "platform/gtk/gtk_permissions.h"

#include <memory>

#include "platform/gtk/gtk_content_view.h"
#include "platform/gtk/gtk_shell.h"

namespace qv::platform::gtk {
namespace {

// One engine request, held until the core answers it. WebKit denies a request released undecided.
class GtkPermissionRequest : public PermissionRequest {
 public:
  // The signal only lends the request, so a reference is taken to keep it until the answer.
  GtkPermissionRequest(WebKitPermissionRequest* request, PermissionAsk ask)
      : request_(WEBKIT_PERMISSION_REQUEST(g_object_ref(request))), ask_(std::move(ask)) {}
  ~GtkPermissionRequest() override { g_object_unref(request_); }
  GtkPermissionRequest(const GtkPermissionRequest&) = delete;
  GtkPermissionRequest& operator=(const GtkPermissionRequest&) = delete;

  const PermissionAsk& ask() const override { return ask_; }
  void allow() override {
    // The first answer stands: a deny after an allow does nothing, and the engine is told once.
    if (answered_) return;
    answered_ = true;
    webkit_permission_request_allow(request_);
  }
  void deny() override {
    if (answered_) return;
    answered_ = true;
    webkit_permission_request_deny(request_);
  }

 private:
  WebKitPermissionRequest* request_;
  PermissionAsk ask_;
  bool answered_ = false;
};

PermissionAsk ask_of(WebKitWebView* view, WebKitPermissionRequest* request) {
  PermissionAsk ask;
  const char* uri = webkit_web_view_get_uri(view);
  // A view that has loaded nothing has a null address, which becomes empty text.
  ask.page_url = uri != nullptr ? uri : "";
  // Set for every request, so one that matches no branch below can still be told by its type name,
  // such as "WebKitGeolocationPermissionRequest".
  ask.engine_name = G_OBJECT_TYPE_NAME(request);
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    ask.type = PermissionRequestType::UserMedia;
    // Both flags can be true at once, when a page asks for camera and microphone together.
    ask.audio = webkit_user_media_permission_is_for_audio_device(media);
    ask.video = webkit_user_media_permission_is_for_video_device(media);
  } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    ask.type = PermissionRequestType::Geolocation;
  } else if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    ask.type = PermissionRequestType::Notifications;
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    ask.type = PermissionRequestType::Clipboard;
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    ask.type = PermissionRequestType::DeviceInfo;
  }
  return ask;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* content = static_cast<GtkContentView*>(data);
  auto held = std::make_shared<GtkPermissionRequest>(request, ask_of(view, request));
  content->listener().on_permission_requested(content->label(), std::move(held));
  // TRUE stops WebKit's default handling, which would deny the request before the listener had
  // time to answer.
  return TRUE;
}

}  // namespace

void connect_permission_requests(GtkContentView& content) {
  // The signal carries the plain address of the content view, which must stay valid for as long as
  // the handler is connected.
  g_signal_connect(content.web_view(), "permission-request", G_CALLBACK(on_permission_request), &content);
}

void use_navigation_with_policies(GtkContentView& content, WebKitPolicyDecision* decision, const char* uri) {
  bool autoplay = content.listener().autoplay_allowed(content.label(), uri != nullptr ? uri : "");
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_DENY,
                                                nullptr);
  // This accepts the navigation as well as setting its policy, so the caller must not decide it
  // again.
  webkit_policy_decision_use_with_policies(decision, policies);
  g_object_unref(policies);
}

void use_test_media_devices(WebKitSettings* settings) {
  // Only the variable's presence counts, so a value of "0" turns the mock devices on too.
  if (g_getenv("QUORVANE_FAKE_MEDIA_DEVICES") != nullptr)
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
}

void GtkContentView::reset_permission(const std::string& origin, const std::string& kind) {
  assert_on_main_thread(shell_);
  (void)origin;
  // The one permission the engine keeps for new page processes: its lists are emptied, so the next
  // page process asks again. A running page process keeps what it was told until it ends.
  if (kind == "notifications") {
    // The call replaces the lists of the whole context, so a reset for one origin reaches every
    // origin and every view that shares the context.
    webkit_web_context_initialize_notification_permissions(webkit_web_view_get_context(view_), nullptr, nullptr);
  }
}

}  // namespace qv::platform::gtk
