// The permission requests that wait for the user's answer, grouped into prompts: requests of one tab
// from one origin under one top-level origin share a prompt, whatever their kinds.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "permissions/permission_kinds.h"
#include "permissions/site_origin.h"
#include "util/json.h"
#include "util/locked.h"

namespace qv::permissions {

struct PendingPermission {
  std::string tab_id;                   // also the label of the tab's content web view
  std::optional<SiteOrigin> requester;  // present for every queued request
  std::optional<SiteOrigin> top_level;  // none when the tab shows no web page
  PermissionKind kind = PermissionKind::Unknown;
  std::uint64_t prompt_id = 0;  // shared by the group
};

// The tab id, the requester's origin text and the top-level origin text joined by U+0001 (an absent
// origin gives the empty text).
std::string prompt_group_key(const PendingPermission& request);

// One prompt: one group of waiting requests, as the chrome receives it.
struct PermissionPromptView {
  std::uint64_t id = 0;
  std::string tab_id;
  std::string origin;
  std::string top_level_origin;       // empty when the tab has none
  bool third_party = false;           // top_level_origin not empty and differs from origin
  std::vector<PermissionKind> kinds;  // each kind once, in order of first arrival
};

// The group with key `key` in `pending` as a view; none when it has no member or its first member has
// no requester.
std::optional<PermissionPromptView> build_prompt_view(const std::vector<PendingPermission>& pending,
                                                      const std::string& key);
// {"id","tabId","origin","topLevelOrigin","thirdParty","kinds","phrases"}
Json write_prompt_view(const PermissionPromptView& view);

// Managed: the waiting requests in arrival order and the prompt counter.
class PermissionBroker {
 public:
  // Appends the request to its group (a new group gets the next id, the first being 1) and answers the
  // group's view with the request in it.
  PermissionPromptView queue(PendingPermission request);
  // The view of every waiting group, in order of the groups' first requests.
  std::vector<PermissionPromptView> prompt_views();
  // The members of the group with that prompt id, in order; empty when none waits.
  std::vector<PendingPermission> group(std::uint64_t prompt_id);
  // Takes out the members of the group with that prompt id, keeping the others in order.
  std::vector<PendingPermission> take_group(std::uint64_t prompt_id);
  // Takes out every waiting request of the tab, keeping the others in order.
  std::vector<PendingPermission> take_tab(const std::string& tab_id);

  // The last prompt id given (0 before the first).
  std::uint64_t prompt_counter() const { return next_id_.load(); }

 private:
  Locked<std::vector<PendingPermission>> pending_;
  std::atomic<std::uint64_t> next_id_{0};
};

}  // namespace qv::permissions
