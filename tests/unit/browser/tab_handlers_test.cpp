// The tab commands as the chrome calls them: through the dispatcher, asynchronous ones on a worker that
// hands every window and web-view step to the main thread and waits for it.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "support/command_calls.h"
#include "tabs_fixture.h"

namespace qv::browser {
namespace {

using Answer = qv::testing::CommandAnswer;

class TabHandlers : public testing::TabsTest {
 protected:
  // Sends a command as if the chrome of `window` had called it. The label matters for commands
  // that act on their caller, such as create_tab, which opens the tab in that window.
  Answer call(const std::string& name, Json payload = Json::object(), const std::string& window = "main") {
    return qv::testing::call_command(shell, name, std::move(payload), window);
  }
};

TEST_F(TabHandlers, ReadyCreateNavigateAndCloseFromWorkers) {
  // The startup setting is fixed so that readiness opens one new tab page. It takes tab-1, which
  // is why the tab created next is tab-2.
  store().settings.with([](store::SettingsFile& settings) { settings.startup = store::StartupBehaviour::NewTab; });
  Answer ready = call("browser_ui_ready");
  ASSERT_TRUE(ready.ok) << ready.value;
  EXPECT_EQ(ready.value, "fresh");

  Answer created = call("create_tab", Json{{"url", "https://a.example/"}, {"predecessorVisitId", 42u}});
  ASSERT_TRUE(created.ok) << created.value;
  EXPECT_EQ(created.value["id"], "tab-2");
  EXPECT_EQ(created.value["active"], true);
  EXPECT_EQ(created.value["loading"], true);
  // The predecessor visit is accepted as input but not sent back to the chrome.
  EXPECT_FALSE(created.value.contains("predecessorVisitId"));
  EXPECT_TRUE(view_visible("tab-2"));

  Answer muted = call("set_tab_muted", Json{{"tabId", "tab-2"}, {"muted", true}});
  ASSERT_TRUE(muted.ok) << muted.value;
  EXPECT_EQ(muted.value, true);
  EXPECT_TRUE(shell.sim_content_view("tab-2")->config().muted);

  // An internal page has no web view, so this navigation removes the one tab-2 had. Going back
  // must build a new view and mute it again from the tab's own mark, since the muted view no
  // longer exists.
  Answer navigated = call("navigate_tab", Json{{"tabId", "tab-2"}, {"url", "quorvane//downloads"}});
  ASSERT_TRUE(navigated.ok) << navigated.value;
  EXPECT_EQ(navigated.value, nullptr);
  EXPECT_EQ(shell.sim_content_view("tab-2"), nullptr);

  Answer back = call("go_back", Json{{"tabId", "tab-2"}});
  ASSERT_TRUE(back.ok) << back.value;
  ASSERT_NE(shell.sim_content_view("tab-2"), nullptr);
  EXPECT_TRUE(shell.sim_content_view("tab-2")->config().muted);

  Answer closed = call("close_tab", Json{{"tabId", "tab-2"}});
  ASSERT_TRUE(closed.ok) << closed.value;
  EXPECT_EQ(active_tab(), "tab-1");

  Answer list = call("get_closed_tabs");
  ASSERT_TRUE(list.ok);
  ASSERT_EQ(list.value.size(), 1u);
  EXPECT_EQ(list.value[0]["url"], "https://a.example/");
  // The index is 1 because tab-1 stands before the closed tab.
  EXPECT_EQ(list.value[0]["index"], 1);

  Answer reopened = call("reopen_tab");
  ASSERT_TRUE(reopened.ok) << reopened.value;
  EXPECT_EQ(reopened.value["url"], "https://a.example/");
  // Reopening took the only entry off the list. With nothing left the command answers null and
  // does not fail.
  EXPECT_EQ(call("reopen_tab").value, nullptr);

  Answer unknown = call("activate_tab", Json{{"tabId", "tab-40"}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value, "unknown tab id");
}

TEST_F(TabHandlers, OpenTabsListsEveryWindowAndMarksPrivateOnes) {
  add_native_window("window-3");
  register_window("window-3", WindowKind::Incognito);
  ASSERT_TRUE(call("create_tab").ok);
  ASSERT_TRUE(call("create_tab", Json{{"url", "https://secret.example/"}}, "window-3").ok);

  Answer list = call("get_open_tabs");
  ASSERT_TRUE(list.ok);
  // The whole text is compared, so member order counts too. Identifiers run on across windows
  // while windowIndex numbers the windows, private tabs are listed but marked, and the address
  // stands in for a page title not yet known.
  EXPECT_EQ(
      to_compact_text(list.value),
      R"([{"id":"tab-1","window":"main","windowIsPrivate":false,"title":"New Tab","url":"quorvane//newtab",)"
      R"("active":true,"pinned":false,"audio":false,"muted":false,"windowIndex":0},)"
      R"({"id":"tab-2","window":"window-3","windowIsPrivate":true,"title":"https://secret.example/",)"
      R"("url":"https://secret.example/","active":true,"pinned":false,"audio":false,"muted":false,"windowIndex":1}])");
}

TEST_F(TabHandlers, PinningAndMovingKeepThePinnedBlockFirst) {
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(call("create_tab").ok);  // tab-1 .. tab-4, tab-4 active
  ASSERT_TRUE(call("set_tab_pinned", Json{{"tabId", "tab-1"}, {"pinned", true}}).ok);
  // A newly pinned tab joins the end of the pinned block, so tab-4 lands behind tab-1 and not at
  // the very front.
  ASSERT_TRUE(call("set_tab_pinned", Json{{"tabId", "tab-4"}, {"pinned", true}}).ok);
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-1", "tab-4", "tab-2", "tab-3"}));
  // An unpinned tab goes to the first place after the block: tab-1 leaves the front and stands
  // right behind tab-4.
  ASSERT_TRUE(call("set_tab_pinned", Json{{"tabId", "tab-1"}, {"pinned", false}}).ok);
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-4", "tab-1", "tab-2", "tab-3"}));
  EXPECT_EQ(active_tab(), "tab-4");

  // An unpinned tab cannot move in front of the pinned block.
  ASSERT_TRUE(call("move_tab", Json{{"tabId", "tab-3"}, {"index", 0u}}).ok);
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-4", "tab-3", "tab-1", "tab-2"}));
  // An index of 4 is one past the last place in a strip of four, and it puts the tab at the end.
  ASSERT_TRUE(call("move_tab", Json{{"tabId", "tab-3"}, {"index", 4u}}).ok);
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-4", "tab-1", "tab-2", "tab-3"}));

  Answer unknown = call("move_tab", Json{{"tabId", "tab-9"}, {"index", 0u}});
  EXPECT_EQ(unknown.value, "unknown tab id: tab-9");
}

TEST_F(TabHandlers, GroupsStartFromTheTabAndToggleTogether) {
  ASSERT_TRUE(call("create_tab").ok);
  ASSERT_TRUE(call("create_tab").ok);
  // Without a groupId the group is named after the tab, which gives "group-tab-1", and takes a
  // default name and colour. The second call joins tab-2 to it by that identifier.
  ASSERT_TRUE(call("set_tab_group", Json{{"tabId", "tab-1"}, {"remove", false}}).ok);
  ASSERT_TRUE(call("set_tab_group", Json{{"tabId", "tab-2"}, {"groupId", "group-tab-1"}, {"remove", false}}).ok);
  EXPECT_EQ(tab("tab-1").group_id, "group-tab-1");
  EXPECT_EQ(tab("tab-1").group_name, "Tab group");
  EXPECT_EQ(tab("tab-1").group_color, "blue");

  shell.clear_emitted_events();
  // The tab already has these values, so nothing changes and no event goes out.
  ASSERT_TRUE(call("set_tab_group", Json{{"tabId", "tab-1"}, {"remove", false}}).ok);
  EXPECT_EQ(tabs_changed_count(), 0u);

  ASSERT_TRUE(call("toggle_tab_group", Json{{"tabId", "tab-2"}}).ok);
  EXPECT_TRUE(tab("tab-1").group_collapsed);
  EXPECT_TRUE(tab("tab-2").group_collapsed);

  // Removal wins over the name sent with it. It clears the identifier and the name but leaves the
  // collapsed flag set, so code reading that flag has to check for a group first.
  ASSERT_TRUE(call("set_tab_group", Json{{"tabId", "tab-1"}, {"groupName", "x"}, {"remove", true}}).ok);
  EXPECT_EQ(tab("tab-1").group_id, std::nullopt);
  EXPECT_EQ(tab("tab-1").group_name, std::nullopt);
  EXPECT_TRUE(tab("tab-1").group_collapsed);
}

TEST_F(TabHandlers, ToggleGivesTheWholeGroupTheOppositeOfTheChosenTab) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(call("create_tab").ok);  // tab-1 .. tab-3
  ASSERT_TRUE(call("create_window").ok);
  ASSERT_TRUE(call("create_tab", Json::object(), "window-3").ok);  // tab-4, same group identifier elsewhere
  for (const char* id : {"tab-1", "tab-2", "tab-3", "tab-4"}) {
    ASSERT_TRUE(call("set_tab_group", Json{{"tabId", id}, {"groupId", "g"}, {"remove", false}}).ok);
  }
  // An uneven start: only tab-2 is collapsed. Flipping each tab by itself would collapse tab-1 and
  // tab-3, whereas the rule takes the opposite of tab-2, false, and gives it to all three.
  state.windows.with([](auto& windows) { window_record(windows, "main").tabs[1].group_collapsed = true; });
  ASSERT_TRUE(call("toggle_tab_group", Json{{"tabId", "tab-2"}}).ok);
  for (const char* id : {"tab-1", "tab-2", "tab-3"}) EXPECT_FALSE(tab(id).group_collapsed) << id;
  ASSERT_TRUE(call("toggle_tab_group", Json{{"tabId", "tab-1"}}).ok);
  for (const char* id : {"tab-1", "tab-2", "tab-3"}) EXPECT_TRUE(tab(id).group_collapsed) << id;
  // A group ends at its window: tab-4 has the same identifier but is not collapsed along with the
  // others.
  EXPECT_FALSE(tab("tab-4", "window-3").group_collapsed);

  ASSERT_TRUE(call("create_tab").ok);  // tab-5, in no group
  shell.clear_emitted_events();
  // A tab in no group is accepted, with no change and no event.
  ASSERT_TRUE(call("toggle_tab_group", Json{{"tabId", "tab-5"}}).ok);
  EXPECT_EQ(tabs_changed_count(), 0u);
  // `remove` has no default, and the error has to name the missing member.
  Answer without_remove = call("set_tab_group", Json{{"tabId", "tab-5"}});
  EXPECT_FALSE(without_remove.ok);
  EXPECT_NE(without_remove.value.get<std::string>().find("remove"), std::string::npos) << without_remove.value;
}

TEST_F(TabHandlers, MovesAndDragsReadTheCallingWindow) {
  ASSERT_TRUE(call("create_tab", Json{{"url", "https://a.example/"}}).ok);  // tab-1
  ASSERT_TRUE(call("create_tab", Json{{"url", "https://b.example/"}}).ok);  // tab-2
  Answer window = call("create_window");
  ASSERT_TRUE(window.ok);
  // Before a drag begins there is nothing pending, and the answer is null.
  EXPECT_EQ(call("pending_tab_drag", Json::object(), "window-3").value, nullptr);
  ASSERT_TRUE(call("begin_tab_drag", Json{{"tabId", "tab-1"}}).ok);
  EXPECT_EQ(call("pending_tab_drag", Json::object(), "window-3").value["sourceWindow"], "main");
  // The drop names no tab: the pending drag supplies it, and the window making the call is the
  // target.
  EXPECT_EQ(call("drop_tab_into_window", Json{{"index", 0u}}, "window-3").value, true);
  ASSERT_TRUE(call("end_tab_drag").ok);
  // Ending the drag clears it, so a later drop cannot pick up the same tab again.
  EXPECT_EQ(call("pending_tab_drag", Json::object(), "window-3").value, nullptr);
  EXPECT_EQ(strip_ids("window-3").size(), 1u);

  // An index of 9 is far past the end of a strip holding one tab, yet the move is accepted and the
  // strip grows to two.
  Answer moved = call("move_tab_to_window", Json{{"tabId", "tab-2"}, {"window", "window-3"}, {"index", 9u}});
  EXPECT_TRUE(moved.ok) << moved.value;
  EXPECT_EQ(strip_ids("window-3").size(), 2u);
  // The identifier is read from the strip at this point, so the test does not depend on what the
  // moved tabs are called. The answer is the label of the window made for the tab.
  Answer detached = call("move_tab_to_new_window", Json{{"tabId", strip_ids("window-3").front()}});
  EXPECT_EQ(detached.value, "window-4");
  Answer menu = call("show_tab_menu", Json{{"tabId", "tab-9"}});
  EXPECT_EQ(menu.value, "unknown tab id: tab-9");
}

}  // namespace
}  // namespace qv::browser
