// A page's requests for a new window (window.open, links opened in a new window), handed to the
// browser, which opens them as tabs or popup windows; the engine itself never opens a window.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qv::platform::gtk {

class GtkContentView;

// An address the navigation policy lets load goes to the content view's listener as a new window.
void request_new_window(GtkContentView* content, const std::string& url, std::optional<double> width,
                        std::optional<double> height, std::uint64_t gesture);

// A "decide-policy" handler that lets nothing load: for views that must never navigate again.
gboolean ignore_every_navigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType, gpointer);

// The web view's "create" signal (`data` is the GtkContentView).
GtkWidget* on_create_window(WebKitWebView* view, WebKitNavigationAction* action, gpointer data);

}  // namespace qv::platform::gtk
