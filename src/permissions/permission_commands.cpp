/*
 * Carries out the chrome's permission commands: it lists prompts and decisions, answers prompts,
 * and changes or resets decisions. Work on decisions goes to the store that the context picks for
 * the calling window. Changes follow one order: the store first, then the engine's memory, then
 * "permission-changed", so a listener that reads back finds the new state. The engine's part is
 * only posted to the main thread, so a command can answer before the views have forgotten
 * anything.
 */
#include "permissions/permission_commands.h"

namespace qv::permissions {
namespace {

constexpr std::string_view kNoLongerWaiting = "that request is no longer waiting";

std::optional<PermissionKind> parse_kind_argument(const std::string& text) { return permission_kind_from_name(text); }

// Shared by setting and resetting one kind. Origin and kind are both parsed before the store is
// touched, so a bad argument changes nothing and emits nothing.
Json change_one(platform::Shell& shell, PermissionContext& context, const std::string& window_label,
                const std::string& origin_text, const std::string& kind_text, PermissionState state) {
  auto origin = parse_site_origin(origin_text);
  if (!origin) return Json::array();
  auto kind = parse_kind_argument(kind_text);
  if (!kind) return Json::array();
  SiteDecisionStore& store = context.store_for_window(window_label);
  store.set_decision(*origin, *kind, state);
  // The engine remembers permissions on its own; without this it could go on using the earlier
  // answer instead of asking again.
  reset_engine_permission(shell, context.tabs, *origin, *kind);
  shell.emit_all("permission-changed", nullptr);
  return write_site_records(store.records(*origin));
}

}  // namespace

Json permission_prompts(PermissionContext& context, const std::string& window_label) {
  auto views = context.broker.prompt_views();
  auto& tabs = context.tabs;
  Json out = Json::array();
  for (const auto& view : views) {
    // The holder is looked up at each call, so a prompt follows its tab into another window. A
    // prompt whose tab no window holds is left out.
    auto holder = tabs.window_of_tab(view.tab_id);
    if (holder && *holder == window_label) out.push_back(write_prompt_view(view));
  }
  return out;
}

Result<Json> answer_permission(platform::Shell& shell, PermissionContext& context, const std::string& window_label,
                               std::uint64_t prompt_id, const std::string& answer) {
  // With "allow_once" `allow` stays false, so nothing is stored, yet the requests are allowed.
  // With "block" or an unknown text both flags are false: block is stored and the requests are
  // denied.
  const bool allow = answer == "allow";
  const bool allow_once = answer == "allow_once";
  SiteDecisionStore& store = context.store_for_window(window_label);
  auto& broker = context.broker;

  // Reads the group without removing it, so the decisions are stored while its requests still
  // wait.
  auto members = broker.group(prompt_id);
  if (members.empty()) return error(std::string(kNoLongerWaiting));
  // All members share one requester, so the first one's origin serves for every kind in the group.
  if (!allow_once && members.front().requester) {
    for (const auto& member : members) {
      store.set_decision(*members.front().requester, member.kind,
                         allow ? PermissionState::Allow : PermissionState::Block);
    }
  }

  auto taken = broker.take_group(prompt_id);
  // Another call may have taken the group since it was read; only the call that receives the
  // members settles the engine's requests.
  if (taken.empty()) return error(std::string(kNoLongerWaiting));
  for (const auto& request : taken) {
    // Posted once per member although one completion settles the whole prompt: for two members,
    // the second finds no entry and does nothing.
    post_completion(shell, context.engine_requests, request.prompt_id, !(allow || allow_once));
    // Runs after "allow_once" too, so the engine asks again rather than remembering the single
    // permission.
    if (request.requester) reset_engine_permission(shell, context.tabs, *request.requester, request.kind);
  }
  shell.emit_all("permission-changed", nullptr);
  return Json(nullptr);
}

Json site_permissions(PermissionContext& context, const std::string& window_label, const std::string& origin_text) {
  SiteDecisionStore& store = context.store_for_window(window_label);
  auto origin = parse_site_origin(origin_text);
  if (!origin) return Json::array();
  return write_site_records(store.records(*origin));
}

Json tab_site_permissions(PermissionContext& context, const std::string& window_label, const std::string& tab_id) {
  SiteDecisionStore& store = context.store_for_window(window_label);
  Json out = Json::object();
  std::optional<SiteOrigin> origin;
  if (auto address = context.tabs.tab_web_address(tab_id)) origin = parse_site_origin(*address);
  // Reached both when the tab has no web address and when its address gives no origin; the null
  // origin tells the chrome so.
  if (!origin) {
    out["origin"] = nullptr;
    out["records"] = Json::array();
    return out;
  }
  out["origin"] = origin->text();
  out["records"] = write_site_records(store.records(*origin));
  return out;
}

Json set_site_permission(platform::Shell& shell, PermissionContext& context, const std::string& window_label,
                         const std::string& origin, const std::string& kind, const std::string& state) {
  // A text other than the two known ones becomes Ask, which makes the call equal to
  // reset_site_permission.
  PermissionState wanted = state == "allow"   ? PermissionState::Allow
                           : state == "block" ? PermissionState::Block
                                              : PermissionState::Ask;
  return change_one(shell, context, window_label, origin, kind, wanted);
}

Json reset_site_permission(platform::Shell& shell, PermissionContext& context, const std::string& window_label,
                           const std::string& origin, const std::string& kind) {
  return change_one(shell, context, window_label, origin, kind, PermissionState::Ask);
}

Json reset_site_permissions(platform::Shell& shell, PermissionContext& context, const std::string& window_label,
                            const std::string& origin_text) {
  auto origin = parse_site_origin(origin_text);
  if (!origin) return Json::array();
  SiteDecisionStore& store = context.store_for_window(window_label);
  // The kinds must be gathered before forget, which drops the decisions that name them. Records in
  // the Ask state need no engine reset.
  std::vector<PermissionKind> to_reset;
  for (const auto& record : store.records(*origin)) {
    if (record.state != PermissionState::Ask) to_reset.push_back(record.kind);
  }
  store.forget(*origin);
  for (auto kind : to_reset) reset_engine_permission(shell, context.tabs, *origin, kind);
  shell.emit_all("permission-changed", nullptr);
  return write_site_records(store.records(*origin));
}

Json reset_all_site_permissions(platform::Shell& shell, PermissionContext& context, const std::string& window_label) {
  SiteDecisionStore& store = context.store_for_window(window_label);
  // Read before take_all empties the store, since the loop and the final count need the origins.
  auto origins = store.origins();
  store.take_all();
  for (const auto& text : origins) {
    auto origin = parse_site_origin(text);
    if (!origin) continue;
    // The origin list does not say which kinds were decided, so every kind is reset for each
    // origin.
    for (std::size_t value = 0; value < kPermissionKindCount; ++value) {
      reset_engine_permission(shell, context.tabs, *origin, permission_kind_at(value));
    }
  }
  shell.emit_all("permission-changed", nullptr);
  // Counts all origins the store held, including one that no longer parses and was skipped above.
  return Json(origins.size());
}

Json permission_sites(PermissionContext& context, const std::string& window_label) {
  Json out = Json::array();
  // Keeps the store's own order; a store without origins answers an empty array.
  for (auto& origin : context.store_for_window(window_label).origins()) out.push_back(std::move(origin));
  return out;
}

}  // namespace qv::permissions
