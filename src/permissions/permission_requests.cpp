#include "permissions/permission_requests.h"

#include <vector>

#include "util/log.h"
#include "util/text.h"

namespace qv::permissions {
namespace {

// The kinds an engine request asks for, in kind order; none for the device-names request, which
// follows the camera and microphone decisions instead.
std::vector<PermissionKind> kinds_of(const platform::PermissionAsk& ask) {
  using Type = platform::PermissionRequestType;
  switch (ask.type) {
    case Type::UserMedia: {
      std::vector<PermissionKind> kinds;
      if (ask.video) kinds.push_back(PermissionKind::Camera);
      if (ask.audio) kinds.push_back(PermissionKind::Microphone);
      if (kinds.empty()) kinds.push_back(PermissionKind::Unknown);  // screen capture and the like
      return kinds;
    }
    case Type::Geolocation: return {PermissionKind::Geolocation};
    case Type::Notifications: return {PermissionKind::Notifications};
    case Type::Clipboard: return {PermissionKind::ClipboardRead};
    case Type::DeviceInfo: return {};
    case Type::Other: break;
  }
  return {PermissionKind::Unknown};
}

std::string origin_or_none(const std::optional<SiteOrigin>& origin) { return origin ? origin->text() : "<none>"; }

void log_decision(const std::string& tab_id, const std::optional<SiteOrigin>& requester,
                  const std::optional<SiteOrigin>& top_level, PermissionKind kind, std::string_view stored,
                  std::string_view decision) {
  log_line("[PERMISSION] tab=" + tab_id + " requester=" + cut_for_quote(origin_or_none(requester)) + " top_level=" +
           cut_for_quote(origin_or_none(top_level)) + " kind=" + std::string(permission_kind_variant(kind)) +
           " stored=" + std::string(stored) + " decision=" + std::string(decision));
}

void emit_permission_requested(platform::Shell& shell, std::string window_label, const PermissionPromptView& view) {
  shell.workers().post([&shell, window_label = std::move(window_label), payload = write_prompt_view(view)] {
    shell.emit_to(window_label, "permission-requested", payload);
  });
}

// The device names of the media devices go with the camera and microphone: shown when the site may
// use either, hidden otherwise. Nobody is asked.
void settle_device_info(SiteDecisionStore& store, const std::optional<SiteOrigin>& requester,
                        platform::PermissionRequest& request) {
  bool allowed = requester &&
                 (store.effective_state(requester->text(), PermissionKind::Camera) == PermissionState::Allow ||
                  store.effective_state(requester->text(), PermissionKind::Microphone) == PermissionState::Allow);
  if (allowed) {
    request.allow();
  } else {
    request.deny();
  }
}

}  // namespace

void on_permission_requested(platform::Shell& shell, PermissionContext& context, const std::string& tab_id,
                             std::shared_ptr<platform::PermissionRequest> request) {
  if (!request) return;
  const platform::PermissionAsk& ask = request->ask();
  std::vector<PermissionKind> kinds = kinds_of(ask);
  if (ask.type == platform::PermissionRequestType::Other ||
      (ask.type == platform::PermissionRequestType::UserMedia && !ask.audio && !ask.video)) {
    log_line("[PERMISSION] tab=" + tab_id + " engine kind " + cut_for_quote(ask.engine_name) +
             " is unclassified - asking the user");
  }

  auto& tabs = context.tabs;
  std::optional<SiteOrigin> top_level;
  if (auto address = tabs.tab_web_address(tab_id)) top_level = parse_site_origin(*address);
  std::optional<SiteOrigin> requester = parse_site_origin(ask.page_url);
  // A tab no window holds gets the private decisions: nothing it leads to is saved.
  auto window = tabs.window_of_tab(tab_id);
  SiteDecisionStore& store = window ? context.store_for_window(*window) : context.private_decisions;

  if (kinds.empty()) {
    settle_device_info(store, requester, *request);
    return;
  }
  if (!requester) {
    for (auto kind : kinds) log_decision(tab_id, requester, top_level, kind, "no origin", "Deny");
    request->deny();
    return;
  }

  // A request for two kinds is allowed when both are, denied when either is blocked, and otherwise
  // waits for an answer about the kinds that are still to be asked.
  std::vector<PermissionKind> to_ask;
  bool blocked = false;
  for (auto kind : kinds) {
    switch (store.effective_state(requester->text(), kind)) {
      case PermissionState::Allow: log_decision(tab_id, requester, top_level, kind, "Allow", "Allow"); break;
      case PermissionState::Block:
        log_decision(tab_id, requester, top_level, kind, "Block", "Deny");
        blocked = true;
        break;
      case PermissionState::Ask:
        log_decision(tab_id, requester, top_level, kind, "Ask", "Prompt");
        to_ask.push_back(kind);
        break;
    }
  }
  if (blocked) {
    request->deny();
    return;
  }
  if (to_ask.empty()) {
    request->allow();
    return;
  }

  PermissionPromptView view;
  for (auto kind : to_ask) view = context.broker.queue(PendingPermission{tab_id, requester, top_level, kind, 0});
  context.engine_requests.keep(shell, view.id, std::move(request));
  if (auto holder = tabs.window_of_tab(tab_id)) emit_permission_requested(shell, *holder, view);
}

bool autoplay_allowed(PermissionContext& context, const std::string& tab_id, const std::string& url) {
  auto origin = parse_site_origin(url);
  if (!origin) return true;
  auto window = context.tabs.window_of_tab(tab_id);
  SiteDecisionStore& store = window ? context.store_for_window(*window) : context.private_decisions;
  return store.effective_state(origin->text(), PermissionKind::Autoplay) != PermissionState::Block;
}

void deny_pending_permissions(platform::Shell& shell, PermissionContext* context, const std::string& tab_id) {
  // Without site permissions (the tests of the layers below) nothing is waiting.
  if (context == nullptr) return;
  shell.workers().post([&shell, context, tab_id] {
    auto taken = context->broker.take_tab(tab_id);
    for (const auto& request : taken) post_completion(shell, context->engine_requests, request.prompt_id, true);
    if (!taken.empty()) shell.emit_all("permission-changed", nullptr);
  });
}

}  // namespace qv::permissions
