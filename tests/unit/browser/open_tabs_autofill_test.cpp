#include "browser/open_tabs_autofill.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "browser/browser_state.h"
#include "platform/sim/sim_shell.h"
#include "support/quiet_listener.h"

namespace qv::browser {
namespace {

TEST(AutofillReach, EveryTabWithAWebViewGetsTheScriptAndClearedFieldsAreAnnounced) {
  platform::sim::SimShell shell;
  auto state = std::make_shared<BrowserState>();
  qv::testing::QuietListener listener;
  for (const char* window : {"main", "window-3"}) ASSERT_TRUE(shell.create_window({.label = window}).ok());
  shell.run_pending_main_jobs();  // their chromes load and listen
  // main: tab-1 with a web view and detected fields, tab-2 discarded (no web view) with fields too;
  // window-3: tab-3 without fields.
  state->windows.with([](std::vector<BrowserWindow>& windows) {
    auto& main = window_record(windows, "main");
    main.tabs.push_back({.id = "tab-1", .label = "tab-1", .autofill = {{"email", "email", "login"}}});
    main.tabs.push_back({.id = "tab-2", .label = "tab-2", .autofill = {{"name", "text", "who"}}});
    window_record(windows, "window-3").tabs.push_back({.id = "tab-3", .label = "tab-3"});
  });
  for (auto [tab, window] : {std::pair{"tab-1", "main"}, std::pair{"tab-3", "window-3"}}) {
    ASSERT_TRUE(shell.create_content_view({.label = tab, .window_label = window}, listener).ok());
  }

  apply_autofill_to_open_tabs(shell, *state, false);

  const std::string sent =
      "evaluate in page scripts window.__quorvaneSetAutofill && window.__quorvaneSetAutofill(false)";
  for (const char* tab : {"tab-1", "tab-3"}) {
    EXPECT_EQ(shell.sim_content_view(tab)->operations(), std::vector<std::string>{sent}) << tab;
  }
  std::vector<std::string> tabs_changed;
  for (const auto& event : shell.emitted_events()) {
    if (event.event == "tabs-changed") tabs_changed.push_back(event.target);
  }
  // Once for each tab whose fields were dropped, and none for a tab that had none.
  EXPECT_EQ(tabs_changed, (std::vector<std::string>{"main", "main"}));
  EXPECT_TRUE(state->windows.copy()[0].tabs[0].autofill.empty());
  EXPECT_TRUE(state->windows.copy()[0].tabs[1].autofill.empty());
}

}  // namespace
}  // namespace qv::browser
