/*
 * Chooses the decision store of a window and builds the permission pieces that the shell then
 * manages.
 */
#include "permissions/permission_context.h"

namespace qv::permissions {

SiteDecisionStore& PermissionContext::store_for_window(const std::string& window_label) {
  if (tabs.window_is_private(window_label)) return private_decisions;
  return saved;
}

PermissionContext& place_site_permissions(platform::Shell& shell, std::shared_ptr<SitePermissionStore> saved,
                                          PermissionTabs& tabs) {
  auto private_decisions = std::make_shared<PrivateSitePermissions>();
  auto broker = std::make_shared<PermissionBroker>();
  auto engine_requests = std::make_shared<PendingEngineRequests>();
  // The context holds bare references, so the shared pointers are handed to the shell to keep the
  // objects alive; moving a pointer leaves its object in place. `saved` must not be null, and
  // `tabs` must outlive the context.
  auto context = std::make_shared<PermissionContext>(
      PermissionContext{tabs, *saved, *private_decisions, *broker, *engine_requests});
  shell.manage(std::move(saved));
  shell.manage(std::move(private_decisions));
  shell.manage(std::move(broker));
  shell.manage(std::move(engine_requests));
  shell.manage(context);
  return *context;
}

}  // namespace qv::permissions
