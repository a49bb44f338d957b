// The hook that settles every permission request of a tab's page: from the decision the tab's window
// holds for the origin and kind, or by keeping it waiting for the user's answer in a prompt.
#pragma once

#include <memory>
#include <string>

#include "permissions/permission_context.h"
#include "platform/permission_request.h"
#include "platform/shell.h"

namespace qv::permissions {

// Main thread. Asks for a decision for each kind the request names (camera and microphone may come
// together); a request whose page has no http or https origin is denied at once. The requesting origin
// is the tab's own page: the engine does not name the requesting frame. A request that waits raises
// "permission-requested" to the tab's window.
void on_permission_requested(platform::Shell& shell, PermissionContext& context, const std::string& tab_id,
                             std::shared_ptr<platform::PermissionRequest> request);

// Whether the page at `url` of the tab may start media by itself: not when its site blocks autoplay.
bool autoplay_allowed(PermissionContext& context, const std::string& tab_id, const std::string& url);

// Denies every waiting request of the tab (its page starts loading, it closes or leaves its window);
// returns at once, the work runs as a task, and "permission-changed" goes out when any was waiting.
// Without site permissions (`context` null: the tests of the layers below) nothing waits.
void deny_pending_permissions(platform::Shell& shell, PermissionContext* context, const std::string& tab_id);

}  // namespace qv::permissions
