// What the site-permission work reaches: the windows-and-tabs view of the layer above, both decision
// stores, the waiting prompts and the engine's open requests. Gathered once where the application
// places them, and handed to this layer's functions instead of each looking its pieces up.
#pragma once

#include <memory>
#include <string>

#include "permissions/engine_requests.h"
#include "permissions/permission_broker.h"
#include "permissions/permission_tabs.h"
#include "permissions/site_permissions.h"
#include "platform/shell.h"

namespace qv::permissions {

struct PermissionContext {
  PermissionTabs& tabs;
  SitePermissionStore& saved;
  PrivateSitePermissions& private_decisions;
  PermissionBroker& broker;
  PendingEngineRequests& engine_requests;

  // The decisions of a window: the private store for a private window, the saved store otherwise (also
  // for a label no registered window carries).
  SiteDecisionStore& store_for_window(const std::string& window_label);
};

// Places `saved`, a fresh private store, broker and set of engine requests, and the context over them
// and `tabs`, in the shell's managed state; answers the context.
PermissionContext& place_site_permissions(platform::Shell& shell, std::shared_ptr<SitePermissionStore> saved,
                                          PermissionTabs& tabs);

}  // namespace qv::permissions
