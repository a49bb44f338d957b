/*
 * Holds the engine's permission requests until their prompt is answered. The map has no lock: its
 * methods assert the main thread, and other threads reach it through post_completion.
 */
#include "permissions/engine_requests.h"

#include <algorithm>

#include "permissions/permission_tabs.h"

namespace qv::permissions {

void PendingEngineRequests::keep(platform::Shell& shell, std::uint64_t prompt_id,
                                 std::shared_ptr<platform::PermissionRequest> request) {
  platform::assert_on_main_thread(shell);
  auto& list = open_[prompt_id];
  // Compares pointers, so a request kept for both camera and microphone under one prompt is
  // answered once.
  if (std::find(list.begin(), list.end(), request) == list.end()) list.push_back(std::move(request));
}

void PendingEngineRequests::complete(platform::Shell& shell, std::uint64_t prompt_id, bool deny) {
  platform::assert_on_main_thread(shell);
  // Detaches the entry before answering, so a second completion of the same prompt id finds
  // nothing and returns.
  auto found = open_.extract(prompt_id);
  if (found.empty()) return;
  for (auto& request : found.mapped()) {
    if (deny) {
      request->deny();
    } else {
      request->allow();
    }
  }
}

std::size_t PendingEngineRequests::open_count(platform::Shell& shell) const {
  platform::assert_on_main_thread(shell);
  std::size_t count = 0;
  for (const auto& entry : open_) count += entry.second.size();
  return count;
}

void post_completion(platform::Shell& shell, PendingEngineRequests& requests, std::uint64_t prompt_id, bool deny) {
  // Captures by reference: the shell and the request set must outlive the posted task.
  shell.run_on_main([&shell, &requests, prompt_id, deny] { requests.complete(shell, prompt_id, deny); });
}

void reset_engine_permission(platform::Shell& shell, PermissionTabs& tab_view, const SiteOrigin& origin,
                             PermissionKind kind) {
  std::vector<std::string> tabs = tab_view.tab_ids();
  if (tabs.empty()) return;
  shell.run_on_main(
      [&shell, tabs = std::move(tabs), origin = origin.text(), kind = std::string(permission_kind_name(kind))] {
        // The ids were copied on the calling thread; a tab without a content view by now is
        // skipped.
        for (const auto& tab : tabs) {
          if (platform::ContentView* view = shell.content_view(tab)) view->reset_permission(origin, kind);
        }
      });
}

}  // namespace qv::permissions
