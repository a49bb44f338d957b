/*
 * Answers the permission layer's questions about windows and tabs from the live window records in
 * BrowserState, which it refers to but does not own. Strings and lists are copied out while the
 * lock is held, so no answer points into a strip that may change. Two questions asked in a row can
 * therefore see different states of the strips.
 */
#include "browser/permission_tabs.h"

#include <memory>

namespace qv::browser {
namespace {

class BrowserPermissionTabs : public permissions::PermissionTabs {
 public:
  explicit BrowserPermissionTabs(BrowserState& state) : state_(state) {}

  std::optional<std::string> window_of_tab(const std::string& tab_id) override {
    // The qualifier reaches the free function; the unqualified name would find this member and
    // fail to compile.
    auto found = browser::window_of_tab(state_, tab_id);
    if (!found) return std::nullopt;
    return *found;
  }

  std::optional<std::string> tab_web_address(const std::string& tab_id) override {
    return state_.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<std::string> {
      for (const auto& window : windows) {
        for (const auto& tab : window.tabs) {
          if (tab.id != tab_id) continue;
          // A web tab with an empty url answers with its target's address. Any other target
          // answers none, even when url holds text.
          if (const auto* web = std::get_if<WebTarget>(&tab.target)) return tab.url.empty() ? web->url : tab.url;
          return std::nullopt;
        }
      }
      return std::nullopt;
    });
  }

  bool window_is_private(const std::string& window_label) override {
    return browser::window_is_private(state_, window_label);
  }

  std::vector<std::string> tab_ids() override {
    return state_.windows.with([](std::vector<BrowserWindow>& windows) {
      std::vector<std::string> ids;
      for (const auto& window : windows) {
        for (const auto& tab : window.tabs) ids.push_back(tab.id);
      }
      return ids;
    });
  }

 private:
  BrowserState& state_;
};

}  // namespace

permissions::PermissionTabs& place_permission_tabs(platform::Shell& shell, BrowserState& state) {
  // This local share ends on return, so the reference handed back relies on the share given to the
  // shell.
  auto tabs = std::make_shared<BrowserPermissionTabs>(state);
  shell.manage<permissions::PermissionTabs>(tabs);
  return *tabs;
}

}  // namespace qv::browser
