#include "platform/gtk/gtk_window_open.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/gtk/gtk_content_view.h"

namespace qv::platform::gtk {

// A page asked for a new window: an address the navigation policy lets load goes to the browser, which
// opens it as a tab or a popup window; the policy hands the others on as it does for any navigation.
void request_new_window(GtkContentView* content, const std::string& url, std::optional<double> width,
                        std::optional<double> height, std::uint64_t gesture) {
  if (url.empty()) return;
  NavigationRequest request{url, false, true, true};
  if (content->listener().on_navigation_requested(content->label(), request) == NavigationDecision::Deny) return;
  content->listener().on_new_window_requested(content->label(), NewWindowRequest{url, width, height, gesture});
}

gboolean ignore_every_navigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType, gpointer) {
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

namespace {

// A window.open under way: the view that asked, and the address it asked for.
struct WindowOpenProbe {
  GtkContentView* content;
  std::string url;
  std::weak_ptr<bool> alive;
  std::uint64_t gesture = 0;
  // The opener's window size: the frame the engine gives a new window whose page asked for no size.
  int opener_width = 0;
  int opener_height = 0;
  // The size the page's window features gave, read from the first change of the stand-in's geometry.
  bool features_read = false;
  std::optional<double> width;
  std::optional<double> height;
};

void on_stand_in_geometry(WebKitWindowProperties* properties, GParamSpec*, gpointer data) {
  auto* probe = static_cast<WindowOpenProbe*>(data);
  if (probe->features_read) return;
  probe->features_read = true;
  GdkRectangle geometry{0, 0, 0, 0};
  webkit_window_properties_get_geometry(properties, &geometry);
  // A page that asks for no size gets the frame of its opener's window; one that asks for exactly that
  // size opens as a tab, as if it had asked for none.
  if (geometry.width == probe->opener_width && geometry.height == probe->opener_height) return;
  if (geometry.width > 0) probe->width = geometry.width;
  if (geometry.height > 0) probe->height = geometry.height;
}

void throw_away(gpointer view) {
  webkit_web_view_try_close(WEBKIT_WEB_VIEW(view));
  g_object_unref(view);
}

void on_stand_in_ready(WebKitWebView* stand_in, gpointer data) {
  auto* probe = static_cast<WindowOpenProbe*>(data);
  if (!probe->alive.expired()) {
    request_new_window(probe->content, probe->url, probe->width, probe->height, probe->gesture);
  }
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_window_properties(stand_in), data);
  g_signal_handlers_disconnect_by_data(stand_in, data);
  // Thrown away once the engine has finished showing it.
  g_idle_add_once(throw_away, stand_in);
}

void forget_probe(gpointer data, GClosure*) { delete static_cast<WindowOpenProbe*>(data); }

}  // namespace

// window.open, which the engine lets through only with a user gesture. The engine tells the size the
// page asked for only to a web view it may show, so it gets a stand-in that never loads anything: the
// stand-in reads the size once the engine has set it, and is thrown away.
GtkWidget* on_create_window(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto* content = static_cast<GtkContentView*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto* probe = new WindowOpenProbe{content, uri != nullptr ? uri : "", content->alive(), content->input_serial()};
  if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view))) {
    probe->opener_width = gtk_widget_get_width(GTK_WIDGET(root));
    probe->opener_height = gtk_widget_get_height(GTK_WIDGET(root));
  }
  auto* stand_in = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, nullptr));
  g_object_ref_sink(stand_in);
  g_signal_connect(stand_in, "decide-policy", G_CALLBACK(ignore_every_navigation), nullptr);
  g_signal_connect(webkit_web_view_get_window_properties(stand_in), "notify::geometry",
                   G_CALLBACK(on_stand_in_geometry), probe);
  g_signal_connect_data(stand_in, "ready-to-show", G_CALLBACK(on_stand_in_ready), probe, forget_probe,
                        GConnectFlags(0));
  return GTK_WIDGET(stand_in);
}

}  // namespace qv::platform::gtk
