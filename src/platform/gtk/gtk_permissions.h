// Internal to the gtk backend: a content view's permission requests and its per-page autoplay policy.
#pragma once

#include <webkit/webkit.h>

namespace qv::platform::gtk {

class GtkContentView;

// Hands every "permission-request" of the view's pages to the view's listener.
void connect_permission_requests(GtkContentView& content);

// Lets an allowed navigation go with the autoplay policy the listener gives for its address.
void use_navigation_with_policies(GtkContentView& content, WebKitPolicyDecision* decision, const char* uri);

// End-to-end tests run where no camera or microphone exists: with QUORVANE_FAKE_MEDIA_DEVICES set, the
// engine offers its own stand-in devices, so pages can ask for them.
void use_test_media_devices(WebKitSettings* settings);

}  // namespace qv::platform::gtk
