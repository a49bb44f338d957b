/*
 * Exercises opening tabs against a simulated shell: which addresses become built-in pages, which
 * get a web view, and how a view's storage, zoom and placement follow from its window and the
 * settings. The fixture holds the browser state, shell, clock and settings store that a test
 * arranges. A tab is then opened through open, or through open_tab where failure is expected, and
 * the outcome is read from the returned tab, the state and the shell. Window records and settings
 * must be arranged before the open, since the checks look at the view as it stands right after it.
 */
#include "browser/tabs.h"

#include <gtest/gtest.h>

#include "store/settings.h"
#include "tabs_fixture.h"

namespace qv::browser {
namespace {

using testing::TabsTest;

// Number of the latest tab identifier handed out: 1 once tab-1 exists.
std::uint64_t tab_counter(BrowserState& state) { return state.tab_counter.copy(); }

// The web page takes tab-1, so the history page is tab-2. A null content view under its label
// shows that an internal tab gets no native view, while the earlier tab keeps its place in the
// strip and is only hidden.
TEST_F(TabsTest, InternalAddressOpensWithoutAWebViewAndHidesThePreviousTab) {
  BrowserTab page = open("https://a.example/");
  ASSERT_TRUE(view_visible(page.label));

  BrowserTab history = open("quorvane//history");
  EXPECT_EQ(history.id, "tab-2");
  EXPECT_EQ(history.target, TabTarget(InternalTarget{InternalRoute::History}));
  EXPECT_EQ(history.title, "History");
  EXPECT_EQ(history.url, "quorvane//history");
  EXPECT_FALSE(history.loading);
  EXPECT_TRUE(history.active);
  EXPECT_EQ(shell.sim_content_view(history.label), nullptr);
  EXPECT_FALSE(view_visible(page.label));
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-1", "tab-2"}));
  // Activity is checked both through the flags on the tabs and through the active identifier,
  // because the two have to agree.
  EXPECT_EQ(flagged_active(), std::vector<std::string>{"tab-2"});
  EXPECT_EQ(active_tab(), "tab-2");
}

TEST_F(TabsTest, WebAddressGetsAPlacedShownAndFocusedWebView) {
  state.windows.with([](auto& windows) { window_record(windows, "main").chrome_height = 80.0; });
  BrowserTab tab = open("a.example/docs/guide.PDF");
  EXPECT_EQ(tab.url, "https://a.example/docs/guide.PDF");
  EXPECT_EQ(tab.title, tab.url);
  EXPECT_TRUE(tab.loading);
  EXPECT_TRUE(tab.pdf);
  EXPECT_EQ(tab.history, std::vector<TabTarget>{WebTarget{tab.url}});
  EXPECT_EQ(tab.last_active, clock.load());

  auto* view = shell.sim_content_view("tab-1");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->config().url, "https://a.example/docs/guide.PDF");
  EXPECT_EQ(view->config().window_label, "main");
  EXPECT_TRUE(view->is_visible());
  // Focus has to be the last operation on the view, so a step added after it breaks this check.
  EXPECT_EQ(view->operations().back(), "focus");
  // 1100 x 720 window, chrome 80: the area below it, inset by 8 on every side.
  EXPECT_EQ(view->bounds(), (platform::Rect{8, 88, 1084, 624}));

  auto events = shell.emitted_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event, "tabs-changed");
  EXPECT_EQ(events.back().payload[0]["id"], "tab-1");
  EXPECT_TRUE(saved(session_file()));
}

// A refused open stops before a tab number is taken, so the counter stays at the 1 used by the
// new-tab page. Events are cleared after that first open so that the empty list at the end speaks
// for the refused calls alone.
TEST_F(TabsTest, RefusedOpensChangeNothing) {
  open("quorvane//newtab");
  shell.clear_emitted_events();
  struct Case {
    const char* window;
    const char* address;
    const char* failure;
  };
  for (const Case& c : {Case{"main", "   ", "empty address"}, Case{"main", "", "empty address"},
                        Case{"window-9", "https://a.example/", "window unavailable"}}) {
    auto opened = open_tab(parts(), c.window, c.address);
    ASSERT_FALSE(opened.ok()) << c.address;
    EXPECT_EQ(opened.error(), c.failure);
  }
  EXPECT_EQ(tab_counter(state), 1u);
  EXPECT_EQ(active_tab(), "tab-1");
  EXPECT_TRUE(shell.emitted_events().empty());
}

// Ephemeral storage and the private flag are separate answers. Only the incognito window has both,
// while a window whose profile cannot be found gets ephemeral storage without counting as private.
TEST_F(TabsTest, StorageFollowsTheWindowsProfile) {
  add_native_window("window-3");
  add_native_window("window-4");
  add_native_window("window-5");
  add_native_window("window-6");
  register_window("window-3", WindowKind::Normal);
  register_window("window-4", WindowKind::Incognito);
  // This entry is pushed by hand because it must name a profile that the window manager does not
  // hold.
  state.window_manager.with([](WindowManager& manager) {
    manager.registered.push_back(
        RegisteredWindow{"default", "vanished-profile", "window-5", std::nullopt, 5, false, WindowKind::Normal});
  });
  // window-6 has a native window but was never registered.

  struct Case {
    const char* window;
    bool ephemeral;
    bool private_window;
  };
  for (const Case& c : {Case{"main", false, false}, Case{"window-3", false, false}, Case{"window-4", true, true},
                        Case{"window-5", true, false}, Case{"window-6", true, false}}) {
    BrowserTab tab = open("https://a.example/", c.window);
    auto* view = shell.sim_content_view(tab.label);
    ASSERT_NE(view, nullptr) << c.window;
    const auto& storage = view->config().storage;
    EXPECT_EQ(storage.ephemeral, c.ephemeral) << c.window;
    EXPECT_EQ(view->config().private_window, c.private_window) << c.window;
    // Ephemeral storage must name no folder at all. A lasting profile has its data and cache under
    // two different roots, and main and window-3 share both folders.
    if (c.ephemeral) {
      EXPECT_TRUE(storage.data_folder.empty()) << c.window;
      EXPECT_TRUE(storage.cache_folder.empty()) << c.window;
    } else {
      EXPECT_EQ(storage.data_folder, data_folder() / "profiles" / "default") << c.window;
      EXPECT_EQ(storage.cache_folder, folder / "cache-home" / "default") << c.window;
    }
  }
}

// The window's own level wins whenever it has one: 1.5 beats a default of 1.25, and without a
// level the view takes the 1.25.
TEST_F(TabsTest, ZoomComesFromTheWindowElseTheDefaultSetting) {
  struct Case {
    std::optional<double> window_zoom;  // none: never zoomed
    double default_zoom;
    double expected;
  };
  // A window zoomed back to 100% keeps 100% under another default.
  for (const Case& c : {Case{std::nullopt, 1.25, 1.25}, Case{1.5, 1.25, 1.5}, Case{std::nullopt, 1.0, 1.0},
                        Case{0.75, 1.0, 0.75}, Case{1.0, 1.25, 1.0}}) {
    state.windows.with([&](auto& windows) { window_record(windows, "main").zoom = c.window_zoom; });
    store().settings.with([&](store::SettingsFile& settings) { settings.default_zoom = c.default_zoom; });
    BrowserTab tab = open("https://a.example/");
    ASSERT_NE(shell.sim_content_view(tab.label), nullptr);
    EXPECT_DOUBLE_EQ(shell.sim_content_view(tab.label)->config().zoom, c.expected)
        << c.window_zoom.value_or(0) << " " << c.default_zoom;
  }
}

// The failed open takes tab-2 and is then rolled back: the strip, the active tab, its visibility
// and the event list are as before, but the number stays used, so the next tab is tab-3.
TEST_F(TabsTest, FailedBuildGivesTheActiveTabBack) {
  BrowserTab first = open("https://a.example/");
  shell.clear_emitted_events();
  shell.fail_next_content_view("the engine could not start");

  auto opened = open_tab(parts(), "main", "https://b.example/");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "the engine could not start");
  EXPECT_EQ(strip_ids(), std::vector<std::string>{first.id});
  EXPECT_EQ(active_tab(), first.id);
  EXPECT_EQ(flagged_active(), std::vector<std::string>{first.id});
  EXPECT_TRUE(view_visible(first.label));
  EXPECT_TRUE(shell.emitted_events().empty());

  // The next tab still gets a new identifier.
  EXPECT_EQ(open("quorvane//newtab").id, "tab-3");
}

// With no earlier tab to return to, the active tab must become empty rather than keep the
// identifier of the tab that failed.
TEST_F(TabsTest, FailedBuildOfTheFirstTabLeavesNoActiveTab) {
  shell.fail_next_content_view("no engine");
  ASSERT_FALSE(open_tab(parts(), "main", "https://a.example/").ok());
  EXPECT_EQ(active_tab(), std::nullopt);
  EXPECT_TRUE(strip().empty());
}

// The label decides whether a view exists, not the address. Asking again with another address
// reports Existing and leaves the first address loaded.
TEST_F(TabsTest, BuildingAnExistingWebViewBuildsNothing) {
  BrowserTab tab = open("https://a.example/");
  auto address = url::parse("https://other.example/");
  auto built = build_tab_webview(parts(), "main", tab.label, *address, ViewShown::Hidden);
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(*built, ViewBuild::Existing);
  EXPECT_EQ(shell.content_view_labels(), std::vector<std::string>{tab.label});
  EXPECT_EQ(shell.sim_content_view(tab.label)->config().url, "https://a.example/");
}

// Text that is not an address becomes a query for the engine in the settings, with the space
// encoded as %20.
TEST_F(TabsTest, SearchTextOpensTheChosenEnginesQuery) {
  store().settings.with(
      [](store::SettingsFile& settings) { settings.search_engine = store::SearchEngine::DuckDuckGo; });
  BrowserTab tab = open("two words");
  EXPECT_EQ(tab.url, "https://duckduckgo.com/?q=two%20words");
  EXPECT_TRUE(tab.loading);
}

}  // namespace
}  // namespace qv::browser
