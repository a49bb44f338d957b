/*
 * Keeps the waiting permission requests in one flat list and derives the prompts from it. No group
 * is stored: requests belong together when their keys are equal, and queue gives them one prompt
 * id. Views and group copy from the list, while take_group and take_tab remove from it. Each of
 * these calls holds the list's lock for its whole run, but nothing is held between two calls, so a
 * group seen by one may be gone at the next.
 */
#include "permissions/permission_broker.h"

#include <algorithm>

namespace qv::permissions {
namespace {

std::string origin_text(const std::optional<SiteOrigin>& origin) { return origin ? origin->text() : std::string(); }

// Moves the requests for which `taken` answers true into the result and the others back into
// `pending`, both in their old order. The predicate sees each request before it is moved from.
template <class Keep>
std::vector<PendingPermission> take_where(std::vector<PendingPermission>& pending, Keep&& taken) {
  std::vector<PendingPermission> out;
  std::vector<PendingPermission> rest;
  for (auto& request : pending) (taken(request) ? out : rest).push_back(std::move(request));
  pending = std::move(rest);
  return out;
}

}  // namespace

std::string prompt_group_key(const PendingPermission& request) {
  // The separator keeps the fields apart: without it, tab "t1" with origin text "2x" and tab "t12"
  // with "x" would give the same key.
  return request.tab_id + '\x01' + origin_text(request.requester) + '\x01' + origin_text(request.top_level);
}

std::optional<PermissionPromptView> build_prompt_view(const std::vector<PendingPermission>& pending,
                                                      const std::string& key) {
  std::optional<PermissionPromptView> view;
  bool first = true;
  for (const auto& request : pending) {
    if (prompt_group_key(request) != key) continue;
    if (first) {
      first = false;
      // Only the group's first member is tested, since all members share the requester text that
      // is part of the key.
      if (!request.requester) return std::nullopt;
      view = PermissionPromptView{};
      view->id = request.prompt_id;
      view->tab_id = request.tab_id;
      view->origin = request.requester->text();
      view->top_level_origin = origin_text(request.top_level);
      // Origin A under top level B is third party; A under A is not, nor is A in a tab without a
      // top-level origin.
      view->third_party = !view->top_level_origin.empty() && view->top_level_origin != view->origin;
    }
    // Requests for camera, microphone and camera again give the kinds camera, microphone.
    if (std::find(view->kinds.begin(), view->kinds.end(), request.kind) == view->kinds.end()) {
      view->kinds.push_back(request.kind);
    }
  }
  return view;
}

Json write_prompt_view(const PermissionPromptView& view) {
  Json kinds = Json::array();
  Json phrases = Json::array();
  // Fills both arrays in one pass, so the phrase at an index belongs to the kind at that index.
  for (auto kind : view.kinds) {
    kinds.push_back(std::string(permission_kind_name(kind)));
    phrases.push_back(std::string(permission_phrase(kind)));
  }
  Json out = Json::object();
  out["id"] = view.id;
  out["tabId"] = view.tab_id;
  out["origin"] = view.origin;
  out["topLevelOrigin"] = view.top_level_origin;
  out["thirdParty"] = view.third_party;
  out["kinds"] = std::move(kinds);
  out["phrases"] = std::move(phrases);
  return out;
}

PermissionPromptView PermissionBroker::queue(PendingPermission request) {
  return pending_.with([&](std::vector<PendingPermission>& pending) {
    const std::string key = prompt_group_key(request);
    auto same = std::find_if(pending.begin(), pending.end(),
                             [&](const PendingPermission& other) { return prompt_group_key(other) == key; });
    // A group keeps its id while any member waits; once it has been taken out, the same key gets a
    // new one. fetch_add answers the old value, so the counter at 0 gives id 1.
    request.prompt_id = same != pending.end() ? same->prompt_id : next_id_.fetch_add(1) + 1;
    pending.push_back(std::move(request));
    // Relies on the group's first member having a requester; without one there is no view to
    // dereference.
    return *build_prompt_view(pending, key);
  });
}

std::vector<PermissionPromptView> PermissionBroker::prompt_views() {
  return pending_.with([](std::vector<PendingPermission>& pending) {
    std::vector<std::string> keys;
    for (const auto& request : pending) {
      auto key = prompt_group_key(request);
      // Keys are gathered in order of first appearance, which sets the order of the views.
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
    }
    std::vector<PermissionPromptView> views;
    for (const auto& key : keys) {
      if (auto view = build_prompt_view(pending, key)) views.push_back(std::move(*view));
    }
    return views;
  });
}

std::vector<PendingPermission> PermissionBroker::group(std::uint64_t prompt_id) {
  return pending_.with([&](std::vector<PendingPermission>& pending) {
    std::vector<PendingPermission> members;
    auto first = std::find_if(pending.begin(), pending.end(),
                              [&](const PendingPermission& request) { return request.prompt_id == prompt_id; });
    if (first == pending.end()) return members;
    const std::string key = prompt_group_key(*first);
    for (const auto& request : pending) {
      // Copies the members, so the group goes on waiting until take_group removes it.
      if (prompt_group_key(request) == key) members.push_back(request);
    }
    return members;
  });
}

std::vector<PendingPermission> PermissionBroker::take_group(std::uint64_t prompt_id) {
  return pending_.with([&](std::vector<PendingPermission>& pending) {
    // Matching by id is enough here, because queue gives all waiting requests of one key the same
    // id.
    return take_where(pending, [&](const PendingPermission& request) { return request.prompt_id == prompt_id; });
  });
}

// May empty several prompts at once; each request taken still carries its prompt id, by which its
// engine requests can be completed.
std::vector<PendingPermission> PermissionBroker::take_tab(const std::string& tab_id) {
  return pending_.with([&](std::vector<PendingPermission>& pending) {
    return take_where(pending, [&](const PendingPermission& request) { return request.tab_id == tab_id; });
  });
}

}  // namespace qv::permissions
