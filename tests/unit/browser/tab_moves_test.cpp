// Tabs changing place: within a strip, into another window (by command and by drag and drop), and into
// a window of their own; and what a move that fails half-way leaves behind.
#include "browser/tab_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "browser/closed_tabs.h"
#include "browser/tab_commands.h"
#include "browser/tab_marks.h"
#include "support/command_calls.h"
#include "tabs_fixture.h"

namespace qv::browser {
namespace {

std::vector<std::string> ids_of(const std::vector<BrowserTab>& tabs) {
  std::vector<std::string> ids;
  for (const auto& tab : tabs) ids.push_back(tab.id);
  return ids;
}

TEST(ReorderTab, MovesToTheInsertionPointOnItsSideOfThePinnedBlock) {
  struct Case {
    std::vector<std::string> strip;  // a trailing '*' marks a pinned tab
    std::string moved;
    std::size_t index;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"A", "B", "C", "D"}, "A", 3, {"B", "C", "A", "D"}},
      {{"A", "B", "C", "D"}, "D", 1, {"A", "D", "B", "C"}},
      {{"A", "B", "C", "D"}, "B", 99, {"A", "C", "D", "B"}},
      {{"A", "B", "C", "D"}, "C", 3, {"A", "B", "C", "D"}},
      {{"P1*", "P2*", "A", "B"}, "A", 0, {"P1", "P2", "A", "B"}},
      {{"P1*", "P2*", "A", "B"}, "P1", 4, {"P2", "P1", "A", "B"}},
      {{"P1*", "P2*", "A", "B"}, "B", 1, {"P1", "P2", "B", "A"}},
  };
  for (const auto& c : cases) {
    std::vector<BrowserTab> strip;
    for (auto name : c.strip) {
      BrowserTab tab;
      tab.pinned = name.ends_with('*');
      if (tab.pinned) name.pop_back();
      tab.id = name;
      strip.push_back(tab);
    }
    EXPECT_TRUE(reorder_tab(strip, c.moved, c.index));
    EXPECT_EQ(ids_of(strip), c.expected) << c.moved << " to " << c.index;
  }
  std::vector<BrowserTab> strip(1);
  strip[0].id = "A";
  EXPECT_FALSE(reorder_tab(strip, "Z", 0));
}

class TabMoves : public testing::TabsTest {
 protected:
  void SetUp() override {
    TabsTest::SetUp();
    target = create_window(window_parts()).value();  // "window-3", a normal window
    shell.run_pending_main_jobs();                   // whose chrome loads and listens
  }
  // Pins or mutes through the commands, as the chrome or the tab menu would.
  void pin(const std::string& id) { ASSERT_TRUE(apply_tab_pinned(parts(), id, true).ok()); }
  void mute(const std::string& id) { ASSERT_TRUE(apply_tab_muted(parts(), id, true).ok()); }

  std::string target;
};

TEST_F(TabMoves, APinnedMutedTabArrivesAsANewTabAfterTheTargetsPinnedTabs) {
  auto moved = open("https://a.example/");
  open("https://b.example/");
  state.windows.with([&](auto& windows) { window_record(windows, "main").tabs[0].title = "Page A"; });
  pin(moved.id);
  mute(moved.id);
  auto target_pinned = open("https://p.example/", target);
  pin(target_pinned.id);
  open("https://x.example/", target);
  open("https://y.example/", target);

  state.page_sources.with([&](auto& sources) { sources[moved.id] = ViewSourceEntry{"<p>", "https://a.example/"}; });

  ASSERT_TRUE(transfer_tab(parts(), moved.id, target, 3).ok());

  EXPECT_EQ(strip_ids(), std::vector<std::string>{"tab-2"});
  EXPECT_TRUE(shell.sim_content_view(moved.label) == nullptr);
  auto arrived_strip = strip(target);
  ASSERT_EQ(arrived_strip.size(), 4u);
  const BrowserTab& arrived = arrived_strip[1];  // the last of the target's pinned tabs
  EXPECT_NE(arrived.id, moved.id);
  EXPECT_EQ(arrived.url, "https://a.example/");
  EXPECT_EQ(arrived.title, "Page A");
  EXPECT_TRUE(arrived.pinned);
  EXPECT_TRUE(arrived.muted);
  EXPECT_EQ(arrived.group_id, std::nullopt);
  EXPECT_EQ(active_tab(target), arrived.id);
  EXPECT_TRUE(shell.sim_content_view(arrived.label)->config().muted);
  EXPECT_TRUE(view_visible(arrived.label));
  EXPECT_GT(tabs_changed_count(target), 0u);
  // A moved tab is not a closed tab, and nothing stays under its old identifier.
  EXPECT_EQ(get_closed_tabs(store()), Json::array());
  EXPECT_TRUE(state.page_sources.with([](const auto& sources) { return sources.empty(); }));
}

TEST_F(TabMoves, TheSourceIsSettledAsAClosedTabWouldLeaveIt) {
  // The only tab: the source gets a new tab page.
  auto only = open("https://a.example/");
  ASSERT_TRUE(transfer_tab(parts(), only.id, target, 0).ok());
  ASSERT_EQ(strip().size(), 1u);
  EXPECT_EQ(strip()[0].url, "quorvane//newtab");
  EXPECT_EQ(strip(target).back().url, "https://a.example/");

  // The active middle tab: the last tab becomes active.
  auto b = open("https://b.example/", target);
  auto c = open("https://c.example/", target);
  ASSERT_TRUE(activate_tab(parts(), b.id).ok());
  ASSERT_TRUE(transfer_tab(parts(), b.id, "main", 99).ok());
  EXPECT_EQ(active_tab(target), c.id);
  EXPECT_TRUE(view_visible(c.label));
  EXPECT_EQ(strip().back().url, "https://b.example/");
}

TEST_F(TabMoves, IntoItsOwnWindowItIsAMoveWithinTheStrip) {
  auto a = open("https://a.example/");
  open("https://b.example/");
  open("https://c.example/");
  ASSERT_TRUE(transfer_tab(parts(), a.id, "main", 3).ok());
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-2", "tab-3", "tab-1"}));
}

TEST_F(TabMoves, RefusedMovesChangeNothing) {
  auto a = open("https://a.example/");
  const std::string private_window = create_private_window(window_parts()).value();
  auto secret = open("https://secret.example/", private_window);
  struct Case {
    std::string tab;
    std::string window;
    std::string refusal;
  };
  const Case cases[] = {
      {"tab-99", target, "unknown tab id: tab-99"},
      {a.id, "window-9", "no window labelled `window-9`"},
      {a.id, private_window,
       "`window-4` cannot receive a tab from `main`: a different profile, or one of them is private"},
      {secret.id, target,
       "`window-3` cannot receive a tab from `window-4`: a different profile, or one of them is private"},
  };
  for (const auto& c : cases) {
    auto moved = transfer_tab(parts(), c.tab, c.window, 0);
    ASSERT_FALSE(moved.ok()) << c.tab << " to " << c.window;
    EXPECT_EQ(moved.error(), c.refusal);
  }
  EXPECT_EQ(strip_ids(), std::vector<std::string>{a.id});
  EXPECT_EQ(strip_ids(private_window), std::vector<std::string>{secret.id});
  EXPECT_TRUE(strip(target).empty());
}

TEST_F(TabMoves, AFailedOpeningInTheTargetPutsTheTabBack) {
  open("https://a.example/");
  auto moved = open("https://b.example/");
  open("https://c.example/");
  ASSERT_TRUE(activate_tab(parts(), moved.id).ok());
  ASSERT_TRUE(apply_tab_group(parts(), moved.id, std::nullopt, std::nullopt, std::nullopt, false).ok());

  shell.fail_next_content_view("the engine refused");
  auto transferred = transfer_tab(parts(), moved.id, target, 0);
  ASSERT_FALSE(transferred.ok());
  EXPECT_EQ(transferred.error(), "the engine refused");

  // Back in its place, the same record with its group, active and shown with a fresh web view.
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-1", "tab-2", "tab-3"}));
  EXPECT_EQ(tab(moved.id).group_id, "group-tab-2");
  EXPECT_EQ(active_tab(), moved.id);
  EXPECT_TRUE(view_visible(moved.label));
  EXPECT_TRUE(strip(target).empty());
  EXPECT_EQ(get_closed_tabs(store()), Json::array());
}

TEST_F(TabMoves, DetachingOpensAWindowOfTheSourcesPrivacyWithTheTabStaged) {
  auto a = open("https://a.example/");
  open("https://b.example/");
  state.windows.with([&](auto& windows) { window_record(windows, "main").tabs[0].title = "Page A"; });
  pin(a.id);
  mute(a.id);

  auto label = detach_tab(parts(), a.id);
  ASSERT_TRUE(label.ok()) << label.error();
  EXPECT_EQ(*label, "window-4");
  EXPECT_EQ(strip_ids(), std::vector<std::string>{"tab-2"});
  auto staged = state.staged_tabs.with([](const std::vector<StagedTabs>& all) { return all; });
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(staged[0].label, "window-4");
  RestorableTab expected;
  expected.url = "https://a.example/";
  expected.title = "Page A";
  expected.active = true;
  expected.pinned = true;
  expected.muted = true;
  EXPECT_EQ(staged[0].tabs, std::vector<RestorableTab>{expected});

  struct Case {
    WindowKind source_kind;
    WindowKind new_kind;
  };
  for (const Case c :
       {Case{WindowKind::Incognito, WindowKind::Incognito}, Case{WindowKind::Popup, WindowKind::Normal}}) {
    auto source = open_browser_window(window_parts(), OpenWindowRequest{.kind = c.source_kind}).value();
    auto tab = open("https://c.example/", source);
    auto detached = detach_tab(parts(), tab.id);
    ASSERT_TRUE(detached.ok()) << detached.error();
    auto kind =
        state.window_manager.with([&](const WindowManager& manager) { return manager.find_window(*detached)->kind; });
    EXPECT_EQ(kind, c.new_kind);
    EXPECT_TRUE(state.window_manager.with(
        [&](const WindowManager& manager) { return webviews_share_profile(manager, source, *detached); }));
  }
}

TEST_F(TabMoves, ADetachThatCannotOpenItsWindowPutsTheTabBack) {
  auto a = open("https://a.example/");
  shell.fail_next_window_creation("no display");
  auto detached = detach_tab(parts(), a.id);
  ASSERT_FALSE(detached.ok());
  EXPECT_EQ(detached.error(), "no display");
  EXPECT_EQ(strip_ids(), std::vector<std::string>{a.id});  // the new tab page that stood in for it is gone
  EXPECT_EQ(active_tab(), a.id);
  EXPECT_TRUE(view_visible(a.label));

  // A window the manager never registered cannot say what kind of window the tab needs.
  add_native_window("loose");
  auto loose = open("https://l.example/", "loose");
  detached = detach_tab(parts(), loose.id);
  ASSERT_FALSE(detached.ok());
  EXPECT_EQ(detached.error(), "the window manager has no profile yet");
  EXPECT_EQ(strip_ids("loose"), std::vector<std::string>{loose.id});
}

TEST_F(TabMoves, DragsAreSeenFromEveryWindowAndDroppedWhereTheyMayGo) {
  auto a = open("https://a.example/");
  auto b = open("https://b.example/");
  state.windows.with([&](auto& windows) { window_record(windows, "main").tabs[0].title = "Page A"; });
  const std::string private_window = create_private_window(window_parts()).value();
  open("https://t.example/", target);

  // Nothing pending.
  EXPECT_FALSE(find_pending_drag(state, target).has_value());
  EXPECT_EQ(drop_tab_into_window(parts(), target, 0).value(), false);

  begin_tab_drag(state, "main", a.id);
  begin_tab_drag(state, "main", "tab-99");  // not in this strip: the drag stays
  auto seen = find_pending_drag(state, target);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(pending_tab_drag_json(*seen),
            Json::parse(R"({"tabId":"tab-1","sourceWindow":"main","title":"Page A","acceptable":true})"));
  EXPECT_TRUE(find_pending_drag(state, "main")->acceptable);
  EXPECT_FALSE(find_pending_drag(state, private_window)->acceptable);

  // From itself: a drop in its own strip is a move_tab, not this.
  EXPECT_EQ(drop_tab_into_window(parts(), "main", 0).value(), false);
  auto refused = drop_tab_into_window(parts(), private_window, 0);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "a tab cannot move from `main` into `window-4`: a different profile, or one of them is private");
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{a.id, b.id}));

  EXPECT_EQ(drop_tab_into_window(parts(), target, 0).value(), true);
  EXPECT_EQ(strip_ids(), std::vector<std::string>{b.id});
  EXPECT_EQ(strip(target).front().url, "https://a.example/");

  // The drop leaves the record to the chromes' end of the drag; a tab gone meanwhile has no title.
  seen = find_pending_drag(state, target);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->title, "");
  end_tab_drag(state, "main");
  EXPECT_FALSE(find_pending_drag(state, target).has_value());
}

// The chromes send a drop and, at once, the source's drag end: the drop runs on a worker, the drag end
// on the main thread, so the drag end can come first. The drop goes by the drag it arrived with.
TEST_F(TabMoves, ADropMovesTheTabEvenWhenTheSourcesDragEndRunsFirst) {
  auto a = open("https://a.example/");
  open("https://b.example/");
  open("https://t.example/", target);
  begin_tab_drag(state, "main", a.id);

  // Every command worker waits, so the drop stays queued until the drag end has run.
  const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
  std::mutex lock;
  std::condition_variable changed;
  unsigned waiting = 0;
  bool released = false;
  for (unsigned i = 0; i < workers; ++i) {
    shell.workers().post([&] {
      std::unique_lock guard(lock);
      ++waiting;
      changed.notify_all();
      changed.wait(guard, [&] { return released; });
    });
  }
  {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return waiting == workers; });
  }
  auto dropped = qv::testing::start_command(shell, "drop_tab_into_window", Json{{"index", 0u}}, target);
  // A synchronous command: it has answered when the call returns (settling would wait for the workers).
  EXPECT_TRUE(qv::testing::start_command(shell, "end_tab_drag", Json::object(), "main")->ok);
  EXPECT_FALSE(find_pending_drag(state, target).has_value());
  {
    std::lock_guard guard(lock);
    released = true;
  }
  changed.notify_all();
  shell.settle();
  ASSERT_TRUE(dropped->answered);
  EXPECT_EQ(dropped->value, Json(true));
  EXPECT_EQ(strip(target).front().url, "https://a.example/");
}

// The engine tells nobody where a drag that leaves the program's windows ends, so the window that
// began it follows the button: let go on the desktop, the tab opens in a window of its own there.
TEST_F(TabMoves, ATabLetGoOutsideEveryWindowOpensInAWindowOfItsOwnWhereItWasLetGo) {
  struct Case {
    const char* name;
    platform::ButtonRelease release;
    bool taken_by_another_window;  // a drop on another strip took the tab before the release was seen
    bool detached;
  };
  const Case cases[] = {
      {"on the desktop", {platform::ScreenPoint{900, 640}, false}, false, true},
      {"over a window of ours", {platform::ScreenPoint{900, 640}, true}, false, false},
      {"over its own window, on top there", {platform::ScreenPoint{900, 640}, true, "main"}, false, false},
      {"after another window took it", {platform::ScreenPoint{900, 640}, false}, true, false},
      {"near the screen's corner", {platform::ScreenPoint{40, 5}, false}, false, true},
      {"where the system cannot tell", {std::nullopt, false}, false, true},
  };
  auto& source = *shell.sim_window("main");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto dragged = open("https://a.example/");
    open("https://b.example/");
    auto windows_before = shell.windows().size();
    ASSERT_TRUE(qv::testing::call_command(shell, "begin_tab_drag", Json{{"tabId", dragged.id}}).ok);
    // Another tab that the strip does not hold begins nothing, and leaves the watch of this drag.
    ASSERT_TRUE(qv::testing::call_command(shell, "begin_tab_drag", Json{{"tabId", "tab-99"}}).ok);
    ASSERT_TRUE(source.watching_button());
    if (c.taken_by_another_window) {
      ASSERT_TRUE(drop_tab_into_window(parts(), target, 0).value());
    }

    source.release_button(c.release);
    shell.settle();
    bool in_source = std::ranges::count(strip_ids(), dragged.id) == 1;
    EXPECT_EQ(in_source, !c.detached && !c.taken_by_another_window);
    EXPECT_EQ(shell.windows().size(), windows_before + (c.detached ? 1 : 0));
    if (c.detached) {
      EXPECT_FALSE(find_pending_drag(state, target).has_value());
      auto* opened = shell.sim_window(shell.windows().back()->label());
      std::optional<platform::ScreenPoint> corner;
      if (c.release.at) corner = window_corner_for_tab_at(*c.release.at);
      EXPECT_EQ(opened->config().position, corner);
      auto staged = state.staged_tabs.with([&](const std::vector<StagedTabs>& all) {
        auto found = std::ranges::find(all, opened->label(), &StagedTabs::label);
        return found == all.end() || found->tabs.size() != 1 ? std::string() : found->tabs[0].url;
      });
      EXPECT_EQ(staged, "https://a.example/");
    } else if (c.release.window == "main") {
      // Nothing but its own strip can take it there, and that needs no record; a record left behind
      // would hand this tab to the next drop of another window's drag.
      EXPECT_FALSE(find_pending_drag(state, target).has_value());
    } else if (!c.taken_by_another_window) {
      // The chromes settle a drag let go over another window (or one not known): its record waits for
      // their drop and drag end.
      EXPECT_EQ(find_pending_drag(state, target)->tab_id, dragged.id);
    }
    end_tab_drag(state, "main");
  }
  EXPECT_EQ(window_corner_for_tab_at({40, 5}), (platform::ScreenPoint{0, 0}));
  EXPECT_EQ(window_corner_for_tab_at({900, 640}), (platform::ScreenPoint{770, 620}));
}

// A drag the person calls off with Escape leaves the tab where it was, wherever it is let go: the watch
// may see the key itself, or the engine may end the drag at once, with the button still held (a drop
// ends one only at the release).
TEST_F(TabMoves, ADragCalledOffBeforeTheButtonIsLetGoLeavesTheTabWhereItWas) {
  enum class Heard { ByTheWatch, ChromeEndWhileHeld, ChromeEndAfterRelease };
  struct Case {
    const char* name;
    Heard heard;
    bool detached;
  };
  const Case cases[] = {
      {"Escape seen by the watch", Heard::ByTheWatch, false},
      {"the chrome ends the drag while the button is held", Heard::ChromeEndWhileHeld, false},
      {"let go on the desktop, the chrome's drag end heard first", Heard::ChromeEndAfterRelease, true},
  };
  auto& source = *shell.sim_window("main");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto dragged = open("https://a.example/");
    open("https://b.example/");
    auto order = strip_ids();
    auto windows_before = shell.windows().size();
    ASSERT_TRUE(qv::testing::call_command(shell, "begin_tab_drag", Json{{"tabId", dragged.id}}).ok);
    if (c.heard == Heard::ByTheWatch) {
      platform::ButtonRelease escape;
      escape.cancelled = true;
      source.release_button(escape);
      shell.settle();
      // No window's drop takes a drag called off.
      EXPECT_FALSE(drop_tab_into_window(parts(), target, 0).value());
    } else {
      // Else the button was let go, and the watch has not looked since.
      if (c.heard == Heard::ChromeEndWhileHeld) source.press_button();
      ASSERT_TRUE(qv::testing::call_command(shell, "end_tab_drag").ok);
    }
    EXPECT_FALSE(find_pending_drag(state, target).has_value());
    EXPECT_EQ(source.watching_button(), c.detached);
    source.release_button({platform::ScreenPoint{900, 640}, false});
    shell.settle();
    EXPECT_EQ(shell.windows().size(), windows_before + (c.detached ? 1 : 0));
    if (!c.detached) {
      EXPECT_EQ(strip_ids(), order);
    }
  }
}

// The system's drag protocol loses some drops between overlapping windows, so a drop the target's chrome
// never saw is made from the release: at the strip's place the target's chrome answers for the point.
TEST_F(TabMoves, ADropThatNeverReachedTheOtherWindowsChromeIsMadeWhereTheTabWasLetGo) {
  struct Case {
    const char* name;
    std::string over;      // the window under the pointer
    Json strip_index;      // what that window's chrome answers for the point
    bool taken_meanwhile;  // the engine's drop reached the chrome after all
    bool moved_here;       // the release moved the tab into the target
  };
  const Case cases[] = {
      {"over the other window's strip", "window-3", Json(0), false, true},
      {"over the other window, off its strip", "window-3", Json(nullptr), false, false},
      {"after the engine's drop took it", "window-3", Json(0), true, false},
      {"over its own window", "main", Json(0), false, false},
  };
  auto& source = *shell.sim_window("main");
  auto& other = *shell.sim_window(target);
  open("https://t.example/", target);
  int page = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto dragged = open("https://a.example/" + std::to_string(++page));
    open("https://b.example/");
    ASSERT_TRUE(qv::testing::call_command(shell, "begin_tab_drag", Json{{"tabId", dragged.id}}).ok);
    if (c.taken_meanwhile) {
      ASSERT_TRUE(drop_tab_into_window(parts(), target, 5).value());
    }
    other.set_evaluation_result(c.strip_index);
    auto asked_before = other.operations().size();
    source.release_button({platform::ScreenPoint{300, 20}, true, c.over, platform::ScreenPoint{300, 20}});
    shell.settle();
    // Only the window under the pointer is asked where on its strip the point lies.
    EXPECT_EQ(other.operations().size() - asked_before, c.over == target ? 1u : 0u);
    auto arrived = strip(target);
    EXPECT_EQ(arrived.front().url == dragged.url, c.moved_here);
    EXPECT_EQ(std::ranges::count(strip_ids(), dragged.id), c.moved_here || c.taken_meanwhile ? 0 : 1);
    EXPECT_EQ(std::ranges::count_if(arrived, [&](const BrowserTab& tab) { return tab.url == dragged.url; }),
              c.moved_here || c.taken_meanwhile ? 1 : 0);
    end_tab_drag(state, "main");
  }
}

}  // namespace
}  // namespace qv::browser
