// The browser fixture with what the tab machinery also needs: a profile store in the data folder, the
// page hooks that every content web view reports to, and a clock the test sets.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_parts.h"
#include "browser/tabs.h"
#include "browser_fixture.h"
#include "page/page_hooks.h"
#include "store/store.h"
#include "util/time.h"

namespace qv::browser::testing {

class TabsTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    auto profile = store::load_store(data_folder());
    shell.manage(profile);
    site_permissions = place_site_permissions();
    shell.manage<TabPageHooks>(
        std::make_shared<page::PageHooks>(shell, page::PageHookParts{state, *profile, site_permissions}));
    set_clock_for_testing([this] { return clock.load(); });
  }
  // The site permissions that the page hooks hand a page's requests to: none unless a fixture places them.
  virtual permissions::PermissionContext* place_site_permissions() { return nullptr; }
  void TearDown() override {
    shell.settle();
    set_clock_for_testing({});
  }

  store::Store& store() { return shell.state<store::Store>(); }
  // The pieces the windows-and-tabs functions work on, as the app layer hands them in.
  BrowserParts parts() { return BrowserParts{shell, state, store(), &shell.state<TabPageHooks>(), site_permissions}; }

  BrowserTab open(const std::string& address, const std::string& window = "main") {
    auto tab = open_tab(parts(), window, address);
    EXPECT_TRUE(tab.ok()) << (tab.ok() ? "" : tab.error());
    return tab.ok() ? *tab : BrowserTab{};
  }

  // Opens a native window `label` (not registered) with the size of "main".
  void add_native_window(const std::string& label) {
    ASSERT_TRUE(shell.create_window(platform::WindowConfig{.label = label}).ok());
    shell.run_pending_main_jobs();  // its chrome loads and listens
  }

  std::vector<BrowserTab> strip(const std::string& window = "main") {
    return state.windows.with([&](std::vector<BrowserWindow>& windows) { return window_record(windows, window).tabs; });
  }
  std::vector<std::string> strip_ids(const std::string& window = "main") {
    std::vector<std::string> ids;
    for (const auto& tab : strip(window)) ids.push_back(tab.id);
    return ids;
  }
  BrowserTab tab(const std::string& id, const std::string& window = "main") {
    for (auto& candidate : strip(window)) {
      if (candidate.id == id) return candidate;
    }
    ADD_FAILURE() << "no tab " << id;
    return BrowserTab{};
  }
  std::optional<std::string> active_tab(const std::string& window = "main") {
    return state.windows.with(
        [&](std::vector<BrowserWindow>& windows) { return window_record(windows, window).active_tab; });
  }
  // The identifiers of the tabs whose `active` flag is set.
  std::vector<std::string> flagged_active(const std::string& window = "main") {
    std::vector<std::string> ids;
    for (const auto& tab : strip(window)) {
      if (tab.active) ids.push_back(tab.id);
    }
    return ids;
  }

  std::size_t tabs_changed_count(const std::string& window = "main") {
    std::size_t count = 0;
    for (const auto& event : shell.emitted_events()) {
      if (event.event == "tabs-changed" && event.target == window) ++count;
    }
    return count;
  }

  bool view_visible(const std::string& label) {
    auto* view = shell.sim_content_view(label);
    return view != nullptr && view->is_visible();
  }

  std::atomic<std::uint64_t> clock{1'700'000'000'000};
  permissions::PermissionContext* site_permissions = nullptr;
};

}  // namespace qv::browser::testing
