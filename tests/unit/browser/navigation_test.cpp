/*
 * Runs the tab commands for navigating, stepping through history, reloading, stopping and going
 * home against a simulated shell, and checks three things that have to agree: the tab's stored
 * record, the operations its simulated web view received, and the events sent out. A typed address
 * becomes a target, the target joins the tab's own history list at history_index, and a web view
 * is built, reused or closed to match it. Tests that count events clear them just before the
 * command under test, because opening a tab sends events of its own. Records are read again after
 * each command, since the value returned by open() does not follow later changes.
 */
#include "browser/navigation.h"

#include <gtest/gtest.h>

#include "browser/tab_commands.h"
#include "store/history.h"
#include "tabs_fixture.h"

namespace qv::browser {
namespace {

using testing::TabsTest;

class Navigation : public TabsTest {
 protected:
  std::vector<TabTarget> history_of(const std::string& id) { return tab(id).history; }
  std::uint64_t index_of(const std::string& id) { return tab(id).history_index; }
};

// Typed as TabTarget, so they compare directly with a tab's target and fit into the expected
// history lists.
const TabTarget kNewTab = InternalTarget{InternalRoute::NewTab};
const TabTarget kHistory = InternalTarget{InternalRoute::History};
const TabTarget kSettings = InternalTarget{InternalRoute::Settings};

TEST_F(Navigation, InternalAddressClosesTheWebViewAndJoinsTheList) {
  BrowserTab page = open("https://a.example/");
  // Drops the events of open(), so the single tabs-changed counted at the end belongs to the
  // navigation alone.
  shell.clear_emitted_events();
  ASSERT_TRUE(navigate_tab_to(parts(), page.id, "quorvane//history").ok());

  BrowserTab now = tab(page.id);
  EXPECT_EQ(now.target, kHistory);
  EXPECT_EQ(now.url, "quorvane//history");
  EXPECT_EQ(now.title, "History");
  EXPECT_FALSE(now.loading);
  // An internal target has no web view, so the one built for a.example must be gone, while the tab
  // and its first history entry stay.
  EXPECT_EQ(shell.sim_content_view(page.label), nullptr);
  EXPECT_EQ(now.history, (std::vector<TabTarget>{WebTarget{"https://a.example/"}, kHistory}));
  // The index counts from zero: a.example is entry 0 and the history page is entry 1.
  EXPECT_EQ(now.history_index, 1u);
  EXPECT_EQ(tabs_changed_count(), 1u);
}

TEST_F(Navigation, WebAddressBuildsAShownMutedWebViewAndKeepsTheTitle) {
  BrowserTab tab_record = open("quorvane//newtab");
  // Sets the flag while the tab has no web view, so the view built below can only learn of it from
  // the tab's record.
  state.windows.with([](auto& windows) { window_record(windows, "main").tabs[0].muted = true; });
  ASSERT_TRUE(navigate_tab_to(parts(), tab_record.id, "https://a.example/").ok());

  auto* view = shell.sim_content_view(tab_record.label);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->config().url, "https://a.example/");
  EXPECT_TRUE(view->config().muted);
  EXPECT_TRUE(view->is_visible());
  EXPECT_EQ(view->operations().back(), "focus");
  BrowserTab now = tab(tab_record.id);
  EXPECT_TRUE(now.loading);
  // The address changes at once, but the old title stays while the page is still loading.
  EXPECT_EQ(now.title, "New Tab");
  EXPECT_EQ(now.url, "https://a.example/");
}

TEST_F(Navigation, ExistingWebViewIsNavigated) {
  BrowserTab page = open("https://a.example/");
  ASSERT_TRUE(navigate_tab_to(parts(), page.id, "b.example").ok());
  EXPECT_EQ(shell.sim_content_view(page.label)->operations(),
            (std::vector<std::string>{"navigate https://a.example/", "focus", "navigate https://b.example/", "focus"}));
}

TEST_F(Navigation, BackgroundTabsPageIsNotShownOverTheActiveOne) {
  BrowserTab background = open("https://a.example/");
  BrowserTab active = open("https://b.example/");
  // Opening the second tab made it the active one, so this navigates a tab in the background. Its
  // web view must load without coming to the front.
  ASSERT_TRUE(navigate_tab_to(parts(), background.id, "https://c.example/").ok());
  EXPECT_FALSE(view_visible(background.label));
  EXPECT_TRUE(view_visible(active.label));
}

TEST_F(Navigation, NewTargetAfterGoingBackDropsTheForwardEntries) {
  BrowserTab t = open("quorvane//newtab");
  ASSERT_TRUE(navigate_tab_to(parts(), t.id, "quorvane//history").ok());
  ASSERT_TRUE(navigate_tab_to(parts(), t.id, "quorvane//bookmarks").ok());
  // Two steps take the index from 2 to 0. Going back moves only the index, so all three entries
  // remain for going forward.
  ASSERT_TRUE(go_history(parts(), t.id, -1).ok());
  ASSERT_TRUE(go_history(parts(), t.id, -1).ok());
  EXPECT_EQ(index_of(t.id), 0u);
  EXPECT_EQ(history_of(t.id).size(), 3u);

  // The current target again leaves the list as it is.
  ASSERT_TRUE(navigate_tab_to(parts(), t.id, "quorvane//newtab").ok());
  EXPECT_EQ(history_of(t.id).size(), 3u);
  EXPECT_EQ(index_of(t.id), 0u);

  ASSERT_TRUE(navigate_tab_to(parts(), t.id, "quorvane//settings").ok());
  // From index 0 a different target cuts off entries 1 and 2 (history and bookmarks) and is then
  // appended, so three entries become two and the index becomes 1.
  EXPECT_EQ(history_of(t.id), (std::vector<TabTarget>{kNewTab, kSettings}));
  EXPECT_EQ(index_of(t.id), 1u);
}

TEST_F(Navigation, BackAndForwardWalkTheTabsOwnListWithoutAWebView) {
  BrowserTab t = open("quorvane//newtab");
  ASSERT_TRUE(navigate_tab_to(parts(), t.id, "quorvane//history").ok());

  ASSERT_TRUE(go_history(parts(), t.id, -1).ok());
  EXPECT_EQ(tab(t.id).target, kNewTab);
  EXPECT_EQ(index_of(t.id), 0u);
  EXPECT_EQ(history_of(t.id).size(), 2u);

  shell.clear_emitted_events();
  // The index is already 0 and an internal page has no web view to pass the step on to. The
  // command still succeeds, but it changes nothing and sends no event.
  ASSERT_TRUE(go_history(parts(), t.id, -1).ok());
  EXPECT_EQ(index_of(t.id), 0u);
  EXPECT_TRUE(shell.emitted_events().empty());

  ASSERT_TRUE(go_history(parts(), t.id, 1).ok());
  EXPECT_EQ(tab(t.id).target, kHistory);
  EXPECT_EQ(index_of(t.id), 1u);
}

TEST_F(Navigation, BackIntoAWebPageBuildsAWebViewThatThenGoesBackInThePage) {
  BrowserTab t = open("https://a.example/");
  ASSERT_TRUE(navigate_tab_to(parts(), t.id, "quorvane//history").ok());
  ASSERT_EQ(shell.sim_content_view(t.label), nullptr);

  // The tab's own list moves from entry 1 to entry 0. That entry is a web address whose view was
  // closed, so a new view is built for it.
  ASSERT_TRUE(go_history(parts(), t.id, -1).ok());
  auto* view = shell.sim_content_view(t.label);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->config().url, "https://a.example/");
  EXPECT_EQ(index_of(t.id), 0u);

  // With the index at 0, the tab's list has nothing earlier, so the step is handed to the web
  // view's own history. The tab's target does not change at this point.
  ASSERT_TRUE(go_history(parts(), t.id, -1).ok());
  EXPECT_EQ(view->operations().back(), "back");
  EXPECT_EQ(tab(t.id).target, TabTarget(WebTarget{"https://a.example/"}));
}

TEST_F(Navigation, FailedLoadOfABackgroundTab) {
  BrowserTab background = open("https://down.example/");
  BrowserTab active = open("https://up.example/");
  shell.clear_emitted_events();

  // A failed load closes the web view and puts a FailedTarget in place of the tab's target. The
  // history entry stays a plain WebTarget, and the active tab is left alone although the failure
  // came from another one.
  on_navigation_completed(parts(), "main", background.label, LoadFailure::Offline);
  BrowserTab failed = tab(background.id);
  EXPECT_EQ(failed.target, TabTarget(FailedTarget{"https://down.example/", LoadFailure::Offline}));
  EXPECT_EQ(failed.title, "Could not load");
  EXPECT_FALSE(failed.loading);
  EXPECT_EQ(failed.history, std::vector<TabTarget>{WebTarget{"https://down.example/"}});
  EXPECT_EQ(shell.sim_content_view(background.label), nullptr);
  EXPECT_EQ(active_tab(), active.id);
  EXPECT_TRUE(view_visible(active.label));
  EXPECT_EQ(tabs_changed_count(), 1u);

  // A label that no tab of the window carries changes nothing.
  shell.clear_emitted_events();
  on_navigation_completed(parts(), "main", "tab-99", LoadFailure::NotFound);
  // This label does belong to a tab, but to one in "main". Window and label must both match, or a
  // report from one window could mark another window's tab as failed.
  on_navigation_completed(parts(), "window-3", active.label, LoadFailure::NotFound);
  EXPECT_TRUE(shell.emitted_events().empty());
  EXPECT_EQ(tab(active.id).target, TabTarget(WebTarget{"https://up.example/"}));

  // Reloading tries the address again in a new web view.
  ASSERT_TRUE(reload_tab(parts(), background.id).ok());
  auto* view = shell.sim_content_view(background.label);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->config().url, "https://down.example/");
  EXPECT_EQ(tab(background.id).target, TabTarget(WebTarget{"https://down.example/"}));
}

TEST_F(Navigation, ReloadAndStop) {
  BrowserTab page = open("https://a.example/");
  BrowserTab internal = open("quorvane//settings");

  shell.clear_emitted_events();
  // An internal page has no web view to reload, so the whole effect is one tabs-changed event.
  ASSERT_TRUE(reload_tab(parts(), internal.id).ok());
  EXPECT_EQ(tabs_changed_count(), 1u);

  ASSERT_TRUE(reload_tab(parts(), page.id).ok());
  EXPECT_EQ(shell.sim_content_view(page.label)->operations().back(), "reload");

  shell.clear_emitted_events();
  ASSERT_TRUE(stop_tab(parts(), page.id).ok());  // loading since it opened
  EXPECT_EQ(shell.sim_content_view(page.label)->operations().back(), "stop");
  EXPECT_FALSE(tab(page.id).loading);
  EXPECT_EQ(tabs_changed_count(), 1u);

  shell.clear_emitted_events();
  // The first stop already cleared the loading flag, and the internal tab has no load to stop.
  // Both calls succeed and stay silent, since no record changes.
  ASSERT_TRUE(stop_tab(parts(), page.id).ok());
  ASSERT_TRUE(stop_tab(parts(), internal.id).ok());
  EXPECT_TRUE(shell.emitted_events().empty());
}

TEST_F(Navigation, HomeIsReadAsTypedText) {
  BrowserTab t = open("https://a.example/");
  struct Case {
    std::optional<std::string> homepage;
    const char* url;
  };
  // The homepage setting is read like text typed into the address bar: a bare host gets https, a
  // phrase becomes a search with its space written as %20, and no setting at all means the new tab
  // page.
  for (const Case& c : {Case{std::nullopt, "quorvane//newtab"}, Case{"start.example", "https://start.example/"},
                        Case{"local news", "https://www.google.com/search?q=local%20news"}}) {
    store().settings.with([&](store::SettingsFile& settings) { settings.homepage = c.homepage; });
    ASSERT_TRUE(go_home(parts(), t.id).ok());
    EXPECT_EQ(tab(t.id).url, c.url);
  }
}

TEST_F(Navigation, RefusalsName) {
  BrowserTab t = open("https://a.example/");
  // Text of spaces only is refused before the tab is touched, so its history keeps the one entry
  // it had.
  auto blank = navigate_tab_to(parts(), t.id, "  ");
  ASSERT_FALSE(blank.ok());
  EXPECT_EQ(blank.error(), "empty address");
  EXPECT_EQ(tab(t.id).history.size(), 1u);

  auto navigate = navigate_tab_to(parts(), "tab-9", "https://b.example/");
  ASSERT_FALSE(navigate.ok());
  EXPECT_EQ(navigate.error(), "unknown tab id");
  auto home = go_home(parts(), "tab-9");
  ASSERT_FALSE(home.ok());
  EXPECT_EQ(home.error(), "unknown tab id");

  // The unary plus turns each lambda into a plain function pointer. Without it every lambda would
  // have its own type, and the braced list could not be deduced. These four commands add the id to
  // their error text, unlike navigate_tab_to and go_home above.
  for (auto command : {+[](const BrowserParts&p, std::string_view id) { return go_history(p, id, -1); },
                       +[](const BrowserParts&p, std::string_view id) { return go_history(p, id, 1); },
                       +[](const BrowserParts&p, std::string_view id) { return reload_tab(p, id); },
                       +[](const BrowserParts&p, std::string_view id) { return stop_tab(p, id); }}) {
    auto refused = command(parts(), "tab-9");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "unknown tab id: tab-9");
  }
}

TEST_F(Navigation, RecordedNavigationTakesTheTabsNewestVisitAsPredecessor) {
  BrowserTab t = open("https://a.example/");
  // Visit 8 is the newest in the whole file but belongs to another tab. The expected predecessor
  // is 7, so the search has to go by tab id and not simply take the last entry.
  store().history.with([&](store::HistoryFile& history) {
    history.entries.push_back(
        store::HistoryEntry{.url = "https://a.example/", .visit_id = 7, .journey_id = 7, .tab_id = t.id});
    history.entries.push_back(
        store::HistoryEntry{.url = "https://x.example/", .visit_id = 8, .journey_id = 8, .tab_id = "tab-other"});
  });
  ASSERT_TRUE(navigate_tab_to(parts(), t.id, "https://b.example/").ok());
  EXPECT_EQ(tab(t.id).predecessor_visit, 7u);
}

}  // namespace
}  // namespace qv::browser
