// The tab menu: which items a tab's state shows, the context it records, and what its items do.
#include "page/tab_context_menu.h"

#include <gtest/gtest.h>

#include "browser/tab_marks.h"
#include "browser/tab_moves.h"
#include "browser/tabs_fixture.h"
#include "page/menu_events.h"

namespace qv::page {
namespace {

using browser::BrowserTab;
using browser::create_private_window;
using browser::create_window;

// Separators are shown as "-", so a comparison covers their places as well as the items' order.
std::vector<std::string> labels_of(const std::vector<platform::MenuItem>& items) {
  std::vector<std::string> labels;
  for (const auto& item : items) labels.push_back(item.is_separator() ? "-" : item.label);
  return labels;
}

TEST(TabMenuItems, FollowTheTabsState) {
  struct Case {
    const char* name;
    TabMenuFacts facts;
    std::vector<std::string> labels;
  };
  // Some items swap and others come and go. "Remove from group" takes the place of "New tab
  // group", and Expand or Collapse appears only for a grouped tab. Closing others, closing to the
  // right and moving to the next window each depend on a fact of their own.
  const Case cases[] = {
      {"lone tab",
       {},
       {"Duplicate", "Pin tab", "Mute site", "New tab group", "-", "Move tab to new window", "-", "Close tab"}},
      {"pinned, muted, first of several, another window",
       {.pinned = true, .muted = true, .others = true, .right = true, .receiving_window = true},
       {"Duplicate", "Unpin tab", "Unmute site", "New tab group", "-", "Close other tabs", "Close tabs to the right",
        "Move tab to new window", "Move tab to next window", "-", "Close tab"}},
      {"collapsed group, last of several",
       {.grouped = true, .collapsed = true, .others = true},
       {"Duplicate", "Pin tab", "Mute site", "Remove from group", "-", "Expand group", "Close other tabs",
        "Move tab to new window", "-", "Close tab"}},
      {"open group",
       {.grouped = true},
       {"Duplicate", "Pin tab", "Mute site", "Remove from group", "-", "Collapse group", "Move tab to new window", "-",
        "Close tab"}},
  };
  for (const auto& c : cases) EXPECT_EQ(labels_of(tab_menu_items(c.facts)), c.labels) << c.name;

  auto items =
      tab_menu_items({.pinned = true, .grouped = true, .others = true, .right = true, .receiving_window = true});
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item.id);
  // Pin and unpin have separate identifiers, so a chosen item says which way to go. The group item
  // has one identifier for both of its labels and flips whatever state it finds. Separators have
  // an empty identifier.
  EXPECT_EQ(ids, (std::vector<std::string>{"ctx-tab-duplicate", "ctx-tab-unpin", "ctx-tab-mute", "ctx-tab-remove-group",
                                           "", "ctx-tab-toggle-group", "ctx-tab-close-others", "ctx-tab-close-right",
                                           "ctx-tab-new-window", "ctx-tab-move-window", "", "ctx-tab-close"}));
}

class TabMenu : public browser::testing::TabsTest {
 protected:
  platform::sim::SimWindow& window(const std::string& label = "main") { return *shell.sim_window(label); }
  // Contexts are kept by window label. The lambda hands back a copy, or nothing if no menu's
  // context is held for that window.
  std::optional<browser::PageContextRequest> context(const std::string& window = "main") {
    return state.menu_context.with([&](auto& contexts) -> std::optional<browser::PageContextRequest> {
      auto found = contexts.find(window);
      if (found == contexts.end()) return std::nullopt;
      return found->second;
    });
  }
};

TEST_F(TabMenu, ShowsTheTabsItemsAndRecordsItsContext) {
  auto a = open("https://a.example/");
  open("https://b.example/");
  ASSERT_TRUE(show_tab_menu(parts(), "main", a.id).ok());
  ASSERT_EQ(window().menus().size(), 1u);
  EXPECT_EQ(labels_of(window().menus().back()),
            (std::vector<std::string>{"Duplicate", "Pin tab", "Mute site", "New tab group", "-", "Close other tabs",
                                      "Close tabs to the right", "Move tab to new window", "-", "Close tab"}));
  ASSERT_TRUE(context().has_value());
  EXPECT_EQ(context()->window_label, "main");
  EXPECT_EQ(context()->tab_label, a.id);
  // The record is the same type the page menu uses; a tab menu fills in the tab and leaves the
  // link empty.
  EXPECT_EQ(context()->link, std::nullopt);

  // A tab of another window is unknown here; nothing is shown and the context stays.
  const std::string other = create_window(window_parts()).value();
  auto elsewhere = open("https://c.example/", other);
  // The tab exists, but the lookup is limited to the window the menu was asked for, so a tab of
  // another window counts as unknown.
  auto refused = show_tab_menu(parts(), "main", elsewhere.id);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "unknown tab id: " + elsewhere.id);
  EXPECT_EQ(window().menus().size(), 1u);
  EXPECT_EQ(context()->tab_label, a.id);

  // Now there is a window to move to; a failed popup answers the shell's text and keeps the new context.
  window(other).fail_next_menu("no pointer");
  auto failed = show_tab_menu(parts(), other, elsewhere.id);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "no pointer");
  // The context is recorded before the menu is shown, so it is there even though the popup failed.
  EXPECT_EQ(context(other)->tab_label, elsewhere.id);
  // Each window has its own entry, so the menu in the other window left the main window's context
  // alone.
  EXPECT_EQ(context()->tab_label, a.id);
  ASSERT_TRUE(show_tab_menu(parts(), "main", a.id).ok());
  // Tab `a` is first of two, so both closing items are present and "Move tab to new window" is at
  // index 7. The item for the second window comes right after it, at 8.
  EXPECT_EQ(labels_of(window().menus().back())[8], "Move tab to next window");
}

TEST_F(TabMenu, AChosenItemActsOnTheTabItsMenuWasOpenedOn) {
  // The handler has to be installed first: it links a chosen item's identifier to the tab recorded
  // when the menu was shown.
  install_menu_event_handler(parts());
  auto a = open("https://a.example/");
  open("https://b.example/");
  ASSERT_TRUE(show_tab_menu(parts(), "main", a.id).ok());
  window().choose_menu_item("ctx-tab-new-window");
  shell.settle();
  EXPECT_EQ(strip().size(), 1u);
  EXPECT_NE(strip()[0].id, a.id);
  // The tab has left the strip, and its address waits in the staged tabs for the new window.
  auto staged = state.staged_tabs.with([](const std::vector<browser::StagedTabs>& all) { return all; });
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(staged[0].tabs.at(0).url, "https://a.example/");
  // Acting on an item uses up the context, so a later menu event cannot act on this tab by
  // mistake.
  EXPECT_FALSE(context().has_value());
}

TEST_F(TabMenu, TheNextWindowIsTheEarliestRegisteredOneThatMayTakeTheTab) {
  // The windows are registered in the order main, first, private, second, and the answers below
  // depend on it.
  const std::string first = create_window(window_parts()).value();
  const std::string private_window = create_private_window(window_parts()).value();
  const std::string second = create_window(window_parts()).value();
  EXPECT_EQ(next_receiving_window(state, "main"), first);
  // The search starts from the earliest window and not from the one after the asker: `first` gets
  // "main", although `second` was registered later than it.
  EXPECT_EQ(next_receiving_window(state, first), "main");
  // A private window has no receiver even with three ordinary windows open, so its tabs cannot be
  // moved out through this item.
  EXPECT_EQ(next_receiving_window(state, private_window), std::nullopt);

  auto secret = open("https://secret.example/", private_window);
  ASSERT_TRUE(show_tab_menu(parts(), private_window, secret.id).ok());
  for (const auto& item : window(private_window).menus().back()) EXPECT_NE(item.id, "ctx-tab-move-window");

  open("https://f.example/", first);
  auto moved = open("https://m.example/");
  // The action is given only the tab's id; the window to move to is worked out when it runs. The
  // tab lands at the end of the strip of `first`, and `second` stays empty.
  run_tab_menu_action(parts(), "ctx-tab-move-window", moved.id);
  ASSERT_EQ(strip(first).size(), 2u);
  EXPECT_EQ(strip(first).back().url, "https://m.example/");
  EXPECT_TRUE(strip(second).empty());

  // A tab gone meanwhile, or an identifier of no item: nothing happens and nothing is said.
  ::testing::internal::CaptureStderr();
  run_tab_menu_action(parts(), "ctx-tab-move-window", moved.id);
  run_tab_menu_action(parts(), "ctx-tab-unknown", strip(first).back().id);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(TabMenu, ItemsActOnTheTabAsItIsWhenChosen) {
  auto a = open("https://a.example/");
  auto b = open("https://b.example/");
  run_tab_menu_action(parts(), "ctx-tab-pin", b.id);
  run_tab_menu_action(parts(), "ctx-tab-mute", b.id);
  run_tab_menu_action(parts(), "ctx-tab-new-group", a.id);
  run_tab_menu_action(parts(), "ctx-tab-toggle-group", a.id);
  // Pinning moved `b` in front of `a`, although it was opened later.
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{b.id, a.id}));
  EXPECT_TRUE(tab(b.id).muted);
  // The new group's id is made from the id of the tab it was created for.
  EXPECT_EQ(tab(a.id).group_id, "group-" + a.id);
  EXPECT_TRUE(tab(a.id).group_collapsed);
  run_tab_menu_action(parts(), "ctx-tab-remove-group", a.id);
  run_tab_menu_action(parts(), "ctx-tab-unpin", b.id);
  EXPECT_EQ(tab(a.id).group_id, std::nullopt);
  EXPECT_FALSE(tab(b.id).pinned);

  run_tab_menu_action(parts(), "ctx-tab-duplicate", a.id);
  EXPECT_EQ(strip().size(), 3u);
  // `b` was unpinned above, so this closes two ordinary tabs: `b` and the duplicate.
  run_tab_menu_action(parts(), "ctx-tab-close-others", a.id);
  EXPECT_EQ(strip_ids(), std::vector<std::string>{a.id});

  run_tab_menu_action(parts(), "ctx-tab-new-window", a.id);
  // Moving out the only tab does not leave the window empty: the strip has one tab again, with a
  // new id.
  EXPECT_EQ(strip().size(), 1u);
  EXPECT_NE(strip()[0].id, a.id);
  auto staged = state.staged_tabs.with([](const std::vector<browser::StagedTabs>& all) { return all; });
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(staged[0].tabs.at(0).url, "https://a.example/");

  ::testing::internal::CaptureStderr();
  // `a` is no longer in any strip, and pinning it writes a line with the item's identifier and the
  // reason. The move item in the test above stays silent for a tab that is gone.
  run_tab_menu_action(parts(), "ctx-tab-pin", a.id);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quorvane: tab menu `ctx-tab-pin` failed: unknown tab id: " + a.id + "\n");
}

}  // namespace
}  // namespace qv::page
