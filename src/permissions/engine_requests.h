// The engine's open permission requests, by prompt id, and the engine's own remembered permissions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "permissions/permission_kinds.h"
#include "permissions/permission_tabs.h"
#include "permissions/site_origin.h"
#include "platform/permission_request.h"
#include "platform/shell.h"

namespace qv::permissions {

// Managed; main thread only. Each prompt id's requests in arrival order; one engine request that asks
// for two kinds (camera and microphone) is kept once.
class PendingEngineRequests {
 public:
  void keep(platform::Shell& shell, std::uint64_t prompt_id, std::shared_ptr<platform::PermissionRequest> request);
  // Answers and forgets every request of the prompt id; nothing when it has none.
  void complete(platform::Shell& shell, std::uint64_t prompt_id, bool deny);
  std::size_t open_count(platform::Shell& shell) const;

 private:
  std::map<std::uint64_t, std::vector<std::shared_ptr<platform::PermissionRequest>>> open_;
};

// Posts the completion of the prompt's requests in `requests` to the main thread; from any thread.
void post_completion(platform::Shell& shell, PendingEngineRequests& requests, std::uint64_t prompt_id, bool deny);

// Has every tab's live content web view (of `tabs`) forget what the engine remembers of the origin's
// `kind`, so the engine asks again. From any thread; does not wait for the views.
void reset_engine_permission(platform::Shell& shell, PermissionTabs& tabs, const SiteOrigin& origin,
                             PermissionKind kind);

}  // namespace qv::permissions
