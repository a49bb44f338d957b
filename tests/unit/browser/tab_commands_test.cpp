/*
 * Runs the tab commands directly against a simulated shell and checks that everything a command
 * touches still agrees afterwards: strip order, active tab, web views, events sent to the chrome
 * and the closed-tab list. A test opens tabs, calls one command through parts() and then reads
 * these back. Tab identifiers come from a running counter, so the expected names depend on how
 * many tabs were opened before. Work queued for the main thread waits until run_pending_main_jobs
 * is called, which lets tests decide when a late step happens.
 */
#include "browser/tab_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "browser/address.h"
#include "browser/closed_tabs.h"
#include "browser/navigation.h"
#include "browser/tab_view.h"
#include "tabs_fixture.h"

namespace qv::browser {
namespace {

using testing::TabsTest;

class TabLifecycle : public TabsTest {
 protected:
  // Opens A, B, C, D (tab-1 to tab-4) in "main", web pages with their own web views, and activates `active`.
  void open_four(const std::string& active) {
    for (const char* host : {"a", "b", "c", "d"}) open(std::string("https://") + host + ".example/");
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(activate_tab(parts(), active).ok());
    // Events from the setup are dropped, so a test counts just those its own command causes.
    shell.clear_emitted_events();
  }

  // What a test compares of a closed tab: its address and its place in the strip when it closed.
  // Equality lets whole lists be compared.
  struct Closed {
    std::string url;
    std::uint64_t index;
    bool operator==(const Closed&) const = default;
  };
  // Entries come in closing order, the earliest first.
  std::vector<Closed> closed_entries() {
    std::vector<Closed> entries;
    for (const auto& item : store().closed_tabs.copy().items) entries.push_back({item.url, item.index});
    return entries;
  }
  friend std::ostream& operator<<(std::ostream& out, const Closed& closed) {
    return out << closed.url << "@" << closed.index;
  }
};

// A strip changed on a worker and one changed on the main thread meanwhile: whatever the order the two
// sends are queued in, the last strip the chrome receives is the newest, and a window closed before a
// queued send runs gets nothing (nor a record of its own again).
TEST_F(TabLifecycle, AStripSentFromAWorkerNeverReachesTheChromeAfterANewerOne) {
  open_four("tab-1");
  // The join makes sure both sends are queued before the close below, yet neither has run, because
  // only the main thread runs them. The worker's send for "main" was therefore asked for with four
  // tabs and runs after the strip has shrunk to three.
  std::thread([&] {
    emit_tabs_changed(shell, state, "main");
    emit_tabs_changed(shell, state, "gone");
  }).join();
  ASSERT_TRUE(close_tabs(parts(), "tab-4").ok());  // on the main thread: sent at once
  // Runs the late sends. Had they carried the strip as it was when queued, the chrome would end up
  // showing tab-4 again.
  shell.run_pending_main_jobs();

  const auto& received = shell.sim_window("main")->received_events();
  // Searched from the back, because only the last strip received decides what the chrome shows,
  // and other events may follow it.
  auto last =
      std::find_if(received.rbegin(), received.rend(), [](const auto& event) { return event.event == "tabs-changed"; });
  ASSERT_NE(last, received.rend());
  std::vector<std::string> ids;
  for (const auto& tab : last->payload) ids.push_back(tab["id"].get<std::string>());
  EXPECT_EQ(ids, (std::vector<std::string>{"tab-1", "tab-2", "tab-3"}));
  // Looking up a window that does not exist must not add a record for it.
  EXPECT_FALSE(state.windows.with([](std::vector<BrowserWindow>& windows) {
    return std::any_of(windows.begin(), windows.end(),
                       [](const BrowserWindow& window) { return window.label == "gone"; });
  }));
}

TEST_F(TabLifecycle, ClosingTheOnlyTabLeavesANewTabPage) {
  BrowserTab only = open("https://a.example/");
  ASSERT_TRUE(close_tabs(parts(), only.id).ok());

  auto tabs = strip();
  ASSERT_EQ(tabs.size(), 1u);
  // The strip does not stay empty: a new tab page takes the closed tab's place as the active one,
  // and the window stays open. The closed tab's web view is gone all the same, and the tab is
  // recorded at index 0.
  EXPECT_EQ(tabs[0].url, "quorvane//newtab");
  EXPECT_TRUE(tabs[0].active);
  EXPECT_EQ(active_tab(), tabs[0].id);
  EXPECT_EQ(shell.sim_content_view(only.label), nullptr);
  EXPECT_EQ(closed_entries(), (std::vector<Closed>{{"https://a.example/", 0}}));
  EXPECT_NE(shell.sim_window("main"), nullptr);
}

TEST_F(TabLifecycle, ClosingTheActiveTabActivatesTheLastOne) {
  open_four("tab-2");
  ASSERT_TRUE(close_tabs(parts(), "tab-2").ok());
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-1", "tab-3", "tab-4"}));
  // The choice is the last tab in the strip, not a neighbour: with B gone from A, B, C, D, the
  // active tab becomes D, not A or C.
  EXPECT_EQ(active_tab(), "tab-4");
  // The active tab is known both to the window and through a flag on each tab, so both are
  // checked; a stale flag would show up here as a second entry.
  EXPECT_EQ(flagged_active(), std::vector<std::string>{"tab-4"});
  EXPECT_TRUE(view_visible("tab-4"));
  EXPECT_EQ(closed_entries(), (std::vector<Closed>{{"https://b.example/", 1}}));
}

TEST_F(TabLifecycle, ClosingABackgroundTabKeepsTheActiveOneAndEmitsOnce) {
  open_four("tab-2");
  ASSERT_TRUE(close_tabs(parts(), "tab-3").ok());
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-1", "tab-2", "tab-4"}));
  EXPECT_EQ(active_tab(), "tab-2");
  EXPECT_EQ(tabs_changed_count(), 1u);
}

TEST_F(TabLifecycle, CloseOtherTabsRecordsEachAndActivatesTheKeptTab) {
  open_four("tab-2");
  ASSERT_TRUE(close_tabs_except(parts(), "tab-3").ok());
  EXPECT_EQ(strip_ids(), std::vector<std::string>{"tab-3"});
  EXPECT_EQ(active_tab(), "tab-3");
  // Each index is taken at the moment its tab goes. A leaves from 0, which moves B to 0; with both
  // gone C stands at 0, so D leaves from 1.
  EXPECT_EQ(closed_entries(),
            (std::vector<Closed>{{"https://a.example/", 0}, {"https://b.example/", 0}, {"https://d.example/", 1}}));
}

TEST_F(TabLifecycle, CloseTabsToTheRight) {
  open_four("tab-3");
  // Pinned tabs go like any other.
  state.windows.with([](auto& windows) { window_record(windows, "main").tabs[2].pinned = true; });
  ASSERT_TRUE(close_tabs_right_of(parts(), "tab-1").ok());
  EXPECT_EQ(strip_ids(), std::vector<std::string>{"tab-1"});
  EXPECT_EQ(active_tab(), "tab-1");
  EXPECT_EQ(flagged_active(), std::vector<std::string>{"tab-1"});

  shell.clear_emitted_events();
  // Nothing stands to the right any more. That counts as success, and no event is sent for a strip
  // that did not change.
  ASSERT_TRUE(close_tabs_right_of(parts(), "tab-1").ok());
  EXPECT_TRUE(shell.emitted_events().empty());
}

TEST_F(TabLifecycle, UnknownTabsAreNamed) {
  open("https://a.example/");
  // The close commands share one signature, so one loop covers them all. Activation is checked
  // apart because its message leaves out the identifier.
  for (auto close : {close_tabs, close_tabs_except, close_tabs_right_of}) {
    auto closed = close(parts(), "tab-77");
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.error(), "unknown tab id: tab-77");
  }
  auto cloned = clone_tab(parts(), "tab-77");
  ASSERT_FALSE(cloned.ok());
  EXPECT_EQ(cloned.error(), "unknown tab id: tab-77");
  auto activated = activate_tab(parts(), "tab-77");
  ASSERT_FALSE(activated.ok());
  EXPECT_EQ(activated.error(), "unknown tab id");
  EXPECT_EQ(strip_ids(), std::vector<std::string>{"tab-1"});
}

TEST_F(TabLifecycle, PrivateWindowsRecordNoClosedTabs) {
  add_native_window("window-3");
  register_window("window-3", WindowKind::Incognito);
  BrowserTab tab = open("https://secret.example/", "window-3");
  ASSERT_TRUE(close_tabs(parts(), tab.id).ok());
  // A private window must leave no trace in the list in memory or in the file on disk. It still
  // gets a replacement tab, hence the one tab below.
  EXPECT_TRUE(closed_entries().empty());
  EXPECT_FALSE(saved(data_folder() / "closed.json"));
  EXPECT_EQ(strip("window-3").size(), 1u);
}

TEST_F(TabLifecycle, ClosingAViewSourceTabDropsItsPageSource) {
  BrowserTab tab = open("quorvane//viewsource");
  open("quorvane//newtab");
  // Page sources are kept outside the tab, under its identifier, so closing has to remove the
  // entry separately or it would stay behind for a tab that no longer exists.
  state.page_sources.with([&](auto& sources) { sources[tab.id] = ViewSourceEntry{"<p>x</p>", "https://a.example/"}; });
  ASSERT_TRUE(close_tabs(parts(), tab.id).ok());
  EXPECT_TRUE(state.page_sources.copy().empty());
}

TEST_F(TabLifecycle, DuplicateLandsRightAfterItsSourceWithItsMarks) {
  open_four("tab-1");
  // Closing D does not free its number: the copy made below becomes tab-5, not tab-4.
  ASSERT_TRUE(close_tabs(parts(), "tab-4").ok());  // A, B, C
  // The marks are written straight into the record, so B is pinned while still second. The move to
  // the front seen below comes from the clone.
  state.windows.with([](auto& windows) {
    auto& b = window_record(windows, "main").tabs[1];
    b.pinned = true;
    b.muted = true;
    b.title = "B's own title";
  });
  shell.clear_emitted_events();

  auto copy = clone_tab(parts(), "tab-2");
  ASSERT_TRUE(copy.ok()) << copy.error();
  EXPECT_EQ(copy->id, "tab-5");
  EXPECT_TRUE(copy->pinned);
  EXPECT_TRUE(copy->muted);
  // The marks are copied but the title is not: the copy shows its address in place of "B's own
  // title".
  EXPECT_EQ(copy->title, "https://b.example/");
  // B was pinned, so B and its copy lead the strip.
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-2", "tab-5", "tab-1", "tab-3"}));
  EXPECT_EQ(active_tab(), "tab-5");
  EXPECT_TRUE(shell.sim_content_view("tab-5")->config().muted);
  auto events = shell.emitted_events();
  ASSERT_FALSE(events.empty());
  // The last event already has the copy in second place with both marks, so the chrome is not left
  // with an unmarked version.
  EXPECT_EQ(events.back().payload[1]["id"], "tab-5");
  EXPECT_EQ(events.back().payload[1]["pinned"], true);
  EXPECT_EQ(events.back().payload[1]["muted"], true);
}

TEST_F(TabLifecycle, DuplicateOfTheLastTabAppends) {
  open_four("tab-1");
  auto copy = clone_tab(parts(), "tab-4");
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-1", "tab-2", "tab-3", "tab-4", "tab-5"}));
}

TEST_F(TabLifecycle, CreateTabKeepsThePredecessorVisitOffTheView) {
  auto created = create_tab(parts(), "main", std::nullopt, 42);
  // Two layers are checked: the call succeeded, and it produced a tab.
  ASSERT_TRUE(created.ok() && *created);
  EXPECT_EQ((*created)->url, "quorvane//newtab");
  EXPECT_TRUE((*created)->active);
  EXPECT_EQ(tab((*created)->id).predecessor_visit, 42u);
}

TEST_F(TabLifecycle, AnAddressOverTheLimitIsRefusedBeforeAnyTabOrLoad) {
  // The prefix is 18 bytes long, so the address has 2097152 + 18 = 2097170 bytes and is over the
  // limit by just the prefix.
  std::string too_long = "https://a.example/" + std::string(kMaxAddressBytes, 'a');
  auto created = create_tab(parts(), "main", too_long, std::nullopt);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error(), "address too long: " + std::to_string(too_long.size()) + " bytes (at most 2097152)");
  EXPECT_TRUE(strip("main").empty());

  auto opened = create_tab(parts(), "main", std::string("https://a.example/"), std::nullopt);
  ASSERT_TRUE(opened.ok() && *opened);
  auto navigated = navigate_tab_to(parts(), (*opened)->id, too_long);
  ASSERT_FALSE(navigated.ok());
  EXPECT_EQ(tab((*opened)->id).url, "https://a.example/");
  // A refused navigation adds no history entry and leaves the address as it was.
  EXPECT_EQ(tab((*opened)->id).history.size(), 1u);
}

TEST_F(TabLifecycle, MinimalChromeWindowsTakeNoNewTabs) {
  add_native_window("window-3");
  state.window_manager.with([](WindowManager& manager) {
    manager.registered.push_back(
        RegisteredWindow{"default", "default-normal", "window-3", std::nullopt, 3, true, WindowKind::Popup});
  });
  auto created = create_tab(parts(), "window-3", std::string("https://a.example/"), std::nullopt);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error(), "this window does not take new tabs");
  EXPECT_TRUE(strip("window-3").empty());
  // The refusal comes before an identifier is taken, so the counter has not moved.
  EXPECT_EQ(state.tab_counter.copy(), 0u);
}

TEST_F(TabLifecycle, FocusTabActivatesItAndBringsItsWindowForward) {
  add_native_window("window-3");
  register_window("window-3", WindowKind::Normal);
  BrowserTab first = open("https://a.example/", "window-3");
  open("https://b.example/", "window-3");
  // Hidden first, so that being visible afterwards can only come from the command.
  shell.sim_window("window-3")->hide();

  ASSERT_TRUE(focus_tab(parts(), first.id).ok());
  EXPECT_EQ(active_tab("window-3"), first.id);
  shell.run_pending_main_jobs();  // the window manager brings it forward
  EXPECT_TRUE(shell.sim_window("window-3")->is_visible());
  EXPECT_TRUE(shell.sim_window("window-3")->is_focused());
}

TEST_F(TabLifecycle, OnlyTheActiveTabsPageTakesTheKeysBack) {
  open_four("tab-2");
  // Counts the focus requests that a tab's simulated view has recorded.
  auto focuses = [&](const std::string& label) {
    const auto& operations = shell.sim_content_view(label)->operations();
    return std::count(operations.begin(), operations.end(), "focus");
  };
  // Activation may already have focused the page, so only the increase over this count matters.
  const auto before = focuses("tab-2");

  auto taken = focus_page(parts(), "tab-2");
  ASSERT_TRUE(taken.ok());
  EXPECT_TRUE(*taken);
  EXPECT_EQ(focuses("tab-2"), before + 1);

  const auto background = focuses("tab-3");
  taken = focus_page(parts(), "tab-3");
  ASSERT_TRUE(taken.ok());
  // A background tab is no error: the call succeeds, answers false and touches neither its view
  // nor the active tab. Only an unknown tab, as at the end, fails.
  EXPECT_FALSE(*taken);
  EXPECT_EQ(focuses("tab-3"), background);
  EXPECT_EQ(active_tab(), "tab-2");

  EXPECT_FALSE(focus_page(parts(), "tab-99").ok());
}

}  // namespace
}  // namespace qv::browser
