// The work of the chrome's site-permission commands, on the pieces of `context`. Each works on the store
// of the calling window (the private one for a private window). An address that does not normalise, an
// unknown kind or an unknown tab is an absence and answers an empty result, never an error.
#pragma once

#include <cstdint>
#include <string>

#include "permissions/permission_context.h"
#include "platform/shell.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::permissions {

// The prompts of the waiting groups whose tab lies in the calling window, in arrival order.
Json permission_prompts(PermissionContext& context, const std::string& window_label);
// "allow" stores allow, "allow_once" nothing, any other text block, for each kind of the prompt's group;
// settles the group's engine requests, has the engine forget the pairs, emits "permission-changed".
// Fails with "that request is no longer waiting".
Result<Json> answer_permission(platform::Shell& shell, PermissionContext& context, const std::string& window_label,
                               std::uint64_t prompt_id, const std::string& answer);
Json site_permissions(PermissionContext& context, const std::string& window_label, const std::string& origin);
Json tab_site_permissions(PermissionContext& context, const std::string& window_label, const std::string& tab_id);
// "allow" and "block" store the decision, any other text removes it.
Json set_site_permission(platform::Shell& shell, PermissionContext& context, const std::string& window_label,
                         const std::string& origin, const std::string& kind, const std::string& state);
Json reset_site_permission(platform::Shell& shell, PermissionContext& context, const std::string& window_label,
                           const std::string& origin, const std::string& kind);
Json reset_site_permissions(platform::Shell& shell, PermissionContext& context, const std::string& window_label,
                            const std::string& origin);
// Answers how many origins had decisions.
Json reset_all_site_permissions(platform::Shell& shell, PermissionContext& context, const std::string& window_label);
Json permission_sites(PermissionContext& context, const std::string& window_label);

}  // namespace qv::permissions
