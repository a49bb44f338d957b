/*
 * Checks what happens when a tab is brought to the front: which web views are hidden, which idle
 * tabs are discarded, and how a discarded tab comes back. The first part calls plan_presentation
 * on a hand-built window record with a fixed time, so thresholds can be tested to the millisecond
 * without a shell. The second part runs present_window_tabs against the simulated shell and looks
 * at real effects: views destroyed, rebuilt, shown and focused, and events sent. Discarding
 * removes only the web view, while the tab's record keeps what is needed to build it again.
 */
#include "browser/presentation.h"

#include <gtest/gtest.h>

#include "support/case_names.h"
#include "tabs_fixture.h"

namespace qv::browser {
namespace {

using testing::TabsTest;
using testing::web_tab;

// The present moment for the planning tests, in milliseconds. The longest idle time used is kNow
// itself, which gives a last_active of 0, so the unsigned subtraction never wraps.
constexpr std::uint64_t kNow = 10'000'000;

// A strip of the requested tab "tab-1" and one background tab, `other`.
BrowserWindow strip_with(BrowserTab other) {
  BrowserWindow record;
  record.label = "main";
  record.tabs.push_back(web_tab("tab-1", "https://active.example/"));
  record.tabs.back().last_active = kNow;
  record.tabs.push_back(std::move(other));
  return record;
}

// idle_ms must not exceed kNow, or last_active would wrap round. For example, 600'000 gives a
// last_active of 9'400'000.
BrowserTab idle_web_tab(std::uint64_t idle_ms) {
  BrowserTab tab = web_tab("tab-2", "https://idle.example/");
  tab.last_active = kNow - idle_ms;
  return tab;
}

struct IdleCase {
  bool memory_saver;
  bool energy_saver;
  std::uint64_t idle_ms;
  bool discarded;
};

// googletest finds this overload through the namespace of IdleCase and uses it to print the
// parameter. The expected outcome is left out of the text.
void PrintTo(const IdleCase& c, std::ostream* os) {
  *os << (c.memory_saver ? "memory saver" : "no memory saver") << (c.energy_saver ? ", energy saver" : "") << ", idle "
      << c.idle_ms << " ms";
}

class MemorySaverBoundaries : public ::testing::TestWithParam<IdleCase> {};

TEST_P(MemorySaverBoundaries, DiscardsOnlyTabsIdleForTheThreshold) {
  const auto& c = GetParam();
  BrowserWindow record = strip_with(idle_web_tab(c.idle_ms));
  // Planning also writes to the record it is given, which is why the discarded flag is checked on
  // the record as well as in the plan.
  PresentationPlan plan = plan_presentation(record, "tab-1", kNow, c.memory_saver, c.energy_saver);
  // The background tab is listed for hiding in every case, whether or not it is also discarded.
  EXPECT_EQ(plan.hide, std::vector<std::string>{"tab-2"});
  EXPECT_EQ(plan.discard.size(), c.discarded ? 1u : 0u);
  EXPECT_EQ(record.tabs[1].discarded, c.discarded);
}

// The threshold itself counts as idle long enough: 600'000 ms discards and 599'999 does not. The
// energy saver halves it to 300'000, but only together with the memory saver; alone it discards
// nothing, even after 5'000'000 ms.
INSTANTIATE_TEST_SUITE_P(Cases, MemorySaverBoundaries,
                         ::testing::Values(IdleCase{true, false, 600'000, true}, IdleCase{true, false, 599'999, false},
                                           IdleCase{true, true, 300'000, true}, IdleCase{true, true, 299'999, false},
                                           IdleCase{false, false, 5'000'000, false},
                                           IdleCase{false, true, 5'000'000, false}),
                         qv::testing::CaseNameFromPrint{});

TEST(MemorySaver, NeverDiscardsTheseTabsHoweverOld) {
  struct Case {
    const char* what;
    void (*make)(BrowserTab&);
  };
  // Each entry changes one property of a tab that would otherwise be discarded, so that property
  // alone must be what protects it. In the last entry last_active lies after kNow, where a plain
  // unsigned subtraction would wrap to a huge idle time.
  const Case cases[] = {
      {"pinned", [](BrowserTab& tab) { tab.pinned = true; }},
      {"playing audio", [](BrowserTab& tab) { tab.audio = true; }},
      {"loading", [](BrowserTab& tab) { tab.loading = true; }},
      {"already discarded", [](BrowserTab& tab) { tab.discarded = true; }},
      {"internal page", [](BrowserTab& tab) { tab.target = InternalTarget{InternalRoute::History}; }},
      {"failed load",
       [](BrowserTab& tab) {
         tab.target = FailedTarget{"https://idle.example/", LoadFailure::Offline};
       }},
      {"unparsable address", [](BrowserTab& tab) { tab.target = WebTarget{"not an address"}; }},
      {"last active in the future", [](BrowserTab& tab) { tab.last_active = kNow + 5'000'000; }},
  };
  for (const Case& c : cases) {
    BrowserTab other = idle_web_tab(kNow);  // idle since the epoch
    c.make(other);
    BrowserWindow record = strip_with(other);
    // Both savers are on, which gives the shortest threshold, and the tab has been idle for
    // 10'000'000 ms against 300'000.
    PresentationPlan plan = plan_presentation(record, "tab-1", kNow, true, true);
    EXPECT_TRUE(plan.discard.empty()) << c.what;
  }

  // The requested tab itself is never discarded, however long it was idle.
  BrowserWindow record = strip_with(idle_web_tab(kNow));
  PresentationPlan plan = plan_presentation(record, "tab-2", kNow, true, true);
  EXPECT_TRUE(plan.discard.empty());
  EXPECT_EQ(plan.active_label, "tab-2");
  EXPECT_EQ(plan.active_address->href(), "https://idle.example/");
  EXPECT_EQ(record.active_tab, "tab-2");
  EXPECT_TRUE(record.tabs[1].active);
  // Presenting a tab restarts its idle time, so it does not count as long idle as soon as the user
  // moves to another tab.
  EXPECT_EQ(record.tabs[1].last_active, kNow);
  EXPECT_FALSE(record.tabs[0].active);
}

class Presentation : public TabsTest {
 protected:
  void turn_memory_saver_on() {
    store().settings.with([](store::SettingsFile& settings) { settings.memory_saver = true; });
  }
  // A web tab counts as loading from the moment it opens, and a loading tab is never discarded.
  // Tests that expect a discard must clear the flag first. Only tabs of "main" are searched.
  void mark_loaded(const std::string& id) {
    state.windows.with([&](auto& windows) {
      for (auto& tab : window_record(windows, "main").tabs) {
        if (tab.id == id) tab.loading = false;
      }
    });
  }
};

TEST_F(Presentation, DiscardedTabComesBackWithAFreshMutedWebView) {
  turn_memory_saver_on();
  BrowserTab old_page = open("https://old.example/");
  mark_loaded(old_page.id);
  // The web view already exists here, so the muted state checked on the rebuilt view must come
  // from the tab's record.
  state.windows.with([&](auto& windows) { window_record(windows, "main").tabs[0].muted = true; });
  BrowserTab current = open("quorvane//newtab");

  // Moves the clock on by the full threshold in one step, so that presenting the current tab finds
  // the old page idle for long enough.
  clock += kMemorySaverIdleMs;
  ASSERT_TRUE(present_window_tabs(parts(), current.id).ok());
  EXPECT_TRUE(tab(old_page.id).discarded);
  EXPECT_EQ(shell.sim_content_view(old_page.label), nullptr);
  EXPECT_EQ(shell.destroyed_content_views(), std::vector<std::string>{old_page.label});
  // The address outlives the web view. The rebuild below loads from it.
  EXPECT_EQ(tab(old_page.id).url, "https://old.example/");

  shell.clear_emitted_events();
  ASSERT_TRUE(present_window_tabs(parts(), old_page.id).ok());
  auto* view = shell.sim_content_view(old_page.label);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->config().url, "https://old.example/");
  EXPECT_TRUE(view->config().muted);
  EXPECT_TRUE(view->is_visible());
  EXPECT_EQ(view->operations().back(), "focus");
  EXPECT_FALSE(tab(old_page.id).discarded);
  EXPECT_EQ(active_tab(), old_page.id);
  // Which tab is active is kept in two places, the window's active_tab and a flag on each tab.
  // Both must name the same single tab.
  EXPECT_EQ(flagged_active(), std::vector<std::string>{old_page.id});
  EXPECT_EQ(tabs_changed_count(), 1u);
}

TEST_F(Presentation, InternalPageShowsNoWebViewAndHidesTheOthers) {
  BrowserTab first = open("https://a.example/");
  BrowserTab second = open("https://b.example/");
  BrowserTab internal = open("quorvane//settings");
  ASSERT_TRUE(present_window_tabs(parts(), first.id).ok());
  ASSERT_TRUE(view_visible(first.label));

  ASSERT_TRUE(present_window_tabs(parts(), internal.id).ok());
  EXPECT_FALSE(view_visible(first.label));
  EXPECT_FALSE(view_visible(second.label));
  // The two views are hidden, not destroyed, so going back to either page needs no new load.
  EXPECT_EQ(shell.content_view_labels().size(), 2u);
}

TEST_F(Presentation, UnknownTabChangesNothing) {
  open("https://a.example/");
  shell.clear_emitted_events();
  auto presented = present_window_tabs(parts(), "tab-42");
  ASSERT_FALSE(presented.ok());
  EXPECT_EQ(presented.error(), "unknown tab id");
  EXPECT_EQ(active_tab(), "tab-1");
  EXPECT_TRUE(shell.emitted_events().empty());
}

TEST_F(Presentation, RebuildInAWindowThatHasGoneIsRefused) {
  // Writes only the state's record and creates no window in the shell. The tab id is therefore
  // known, and the refusal comes from the missing window instead.
  put_tabs("window-7", {web_tab("tab-9", "https://a.example/")});
  auto presented = present_window_tabs(parts(), "tab-9");
  ASSERT_FALSE(presented.ok());
  EXPECT_EQ(presented.error(), "window unavailable");
  EXPECT_TRUE(shell.emitted_events().empty());
}

TEST_F(Presentation, FailedRebuildStillBringsTheWindowUpToDate) {
  put_tabs("main", {web_tab("tab-9", "https://a.example/")});
  // The tab was put into the state without a web view, so presenting it has to build one, and that
  // build is made to fail. The command still reports success: the tab becomes active and the
  // chrome is told.
  shell.fail_next_content_view("no engine");
  ASSERT_TRUE(present_window_tabs(parts(), "tab-9").ok());
  EXPECT_EQ(active_tab(), "tab-9");
  EXPECT_EQ(tabs_changed_count(), 1u);
}

TEST_F(Presentation, PinnedTabsMoveFirstInTheirOwnOrder) {
  auto pinned = [](const char* id) {
    BrowserTab tab = web_tab(id, "https://a.example/");
    tab.pinned = true;
    return tab;
  };
  put_tabs("main",
           {web_tab("a", "https://a.example/"), pinned("p1"), web_tab("b", "https://a.example/"), pinned("p2")});
  // Only the two groups change places. Within each group the order stays as it was, so a, p1, b,
  // p2 becomes p1, p2, a, b.
  sort_tabs_pinned_first(state, "main");
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"p1", "p2", "a", "b"}));
}

}  // namespace
}  // namespace qv::browser
