/*
 * Checks how a saved session turns back into tabs when a window's chrome reports that it is ready.
 * The saved list is first filtered by restorable_tabs; browser_ui_ready then fills the calling
 * window, stages the tabs of further saved windows for new ones, or opens a single new tab.
 * state.restore_attempted lets this happen once, so later reports from the same window get
 * Existing. begin_early_restore can do the work before the chrome is ready, and the window's first
 * report then collects that answer.
 */
#include "browser/restore.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "tabs_fixture.h"

namespace qv::browser {
namespace {

using testing::TabsTest;

SessionTab saved(const std::string& url, bool active = false, bool pinned = false) {
  SessionTab tab;
  tab.url = url;
  tab.active = active;
  tab.pinned = pinned;
  return tab;
}

std::vector<std::string> urls_of(const std::vector<RestorableTab>& tabs) {
  std::vector<std::string> urls;
  for (const auto& tab : tabs) urls.push_back(tab.url);
  return urls;
}

// Only repeats that stand next to each other are merged; the same address with another between
// them is kept twice. Text that would be a search is dropped, while an internal address is kept
// even when it names no known page.
TEST(RestorableTabs, DropsSearchesBlanksAndRepeatsAndKeeps64) {
  struct Case {
    const char* what;
    std::vector<std::string> saved;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"one address twice, then another",
       {"https://a.example/", "https://a.example/", "https://b.example/"},
       {"https://a.example/", "https://b.example/"}},
      {"the same address with another between",
       {"https://a.example/", "https://b.example/", "https://a.example/"},
       {"https://a.example/", "https://b.example/", "https://a.example/"}},
      {"a search phrase and a blank",
       {"local news", "   ", "quorvane//history", "quorvane//nowhere"},
       {"quorvane//history", "quorvane//nowhere"}},
  };
  for (const Case& c : cases) {
    std::vector<SessionTab> tabs;
    for (const auto& url : c.saved) tabs.push_back(saved(url));
    EXPECT_EQ(urls_of(restorable_tabs(tabs)), c.kept) << c.what;
  }

  std::vector<SessionTab> seventy;
  for (int i = 0; i < 70; ++i) seventy.push_back(saved("https://site" + std::to_string(i) + ".example/"));
  auto kept = restorable_tabs(seventy);
  // Of the addresses numbered 0 to 69, the first 64 are kept, so the last one left is number 63
  // and the cut falls at the end of the list.
  ASSERT_EQ(kept.size(), 64u);
  EXPECT_EQ(kept.back().url, "https://site63.example/");
}

class Restore : public TabsTest {
 protected:
  // Waits for the saves of an earlier step first, so none of them lands over the file written here.
  void write_session(const std::string& text) {
    settle();
    qv::testing::write_text(session_file(), text);
  }
  void set_startup(store::StartupBehaviour startup) {
    store().settings.with([&](store::SettingsFile& settings) { settings.startup = startup; });
  }
  std::vector<std::string> urls(const std::string& window = "main") {
    std::vector<std::string> list;
    for (const auto& tab : strip(window)) list.push_back(tab.url);
    return list;
  }
  // googletest's ASSERT macros need a function that returns void, so a refusal is recorded with
  // EXPECT and Existing is returned merely to let the test go on.
  StartState ready(const std::string& window = "main") {
    auto answer = browser_ui_ready(parts(), window);
    EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error());
    return answer.ok() ? *answer : StartState::Existing;
  }
};

TEST_F(Restore, TwoSavedWindowsFillMainAndStageANewWindow) {
  write_session(R"({"windows":[)"
                R"({"tabs":[{"url":"https://a.example/","title":"A"},{"url":"https://b.example/","active":true}]},)"
                R"({"tabs":[{"url":"https://c.example/","muted":true},{"url":"quorvane//history"}]}]})");
  // Taken before the restore, to show afterwards that restoring did not rewrite the file.
  const std::string before = qv::testing::read_text(session_file());

  EXPECT_EQ(ready(), StartState::Restored);
  EXPECT_EQ(urls(), (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
  EXPECT_EQ(strip()[0].title, "A");
  EXPECT_EQ(active_tab(), "tab-2");
  EXPECT_EQ(flagged_active(), std::vector<std::string>{"tab-2"});
  // Nothing is written while restoring: the restored state is saved by the next change.
  EXPECT_EQ(saved_text(session_file()), before);
  EXPECT_FALSE(state.restoring.load());

  // The second saved window has been created but holds no tabs yet. They wait until its own chrome
  // reports ready, which is answered with Staged instead of Restored.
  ASSERT_NE(shell.sim_window("window-3"), nullptr);
  EXPECT_TRUE(strip("window-3").empty());
  EXPECT_EQ(ready("window-3"), StartState::Staged);
  EXPECT_EQ(urls("window-3"), (std::vector<std::string>{"https://c.example/", "quorvane//history"}));
  EXPECT_TRUE(strip("window-3")[0].muted);
  // The saved muted flag has to reach both the tab's record and the web view built from it.
  EXPECT_TRUE(shell.sim_content_view(strip("window-3")[0].label)->config().muted);
  EXPECT_EQ(active_tab("window-3"), strip("window-3")[1].id);  // none marked: the last

  // Only the first ready window may restore: a reloaded chrome keeps what it has.
  EXPECT_EQ(ready(), StartState::Existing);
  EXPECT_EQ(urls().size(), 2u);
}

TEST_F(Restore, StartupNewTabOpensOneNewTabWithoutReadingTheFile) {
  set_startup(store::StartupBehaviour::NewTab);
  // The file holds a session that could be restored, so finding only the new tab page shows that
  // it was not used.
  write_session(R"({"windows":[{"tabs":[{"url":"https://a.example/"}]}]})");
  EXPECT_EQ(ready(), StartState::Fresh);
  EXPECT_EQ(urls(), std::vector<std::string>{"quorvane//newtab"});
  // Starting with a new tab uses up the one restore attempt too. Otherwise a reloaded chrome could
  // still bring the saved session in later.
  EXPECT_TRUE(state.restore_attempted.load());

  EXPECT_EQ(ready(), StartState::Existing);
  EXPECT_EQ(urls().size(), 1u);
}

TEST_F(Restore, PinnedTabsComeFirstAndTheMarkedTabIsActive) {
  write_session(R"({"windows":[{"tabs":[{"url":"https://a.example/"},{"url":"https://b.example/","pinned":true},)"
                R"({"url":"https://c.example/","active":true},{"url":"https://d.example/","pinned":true}]}]})");
  EXPECT_EQ(ready(), StartState::Restored);
  // The pinned tabs b and d move to the front in their saved order, followed by a and c. The
  // active mark follows the tab and not its place: c was third in the file and is now fourth.
  EXPECT_EQ(urls(), (std::vector<std::string>{"https://b.example/", "https://d.example/", "https://a.example/",
                                              "https://c.example/"}));
  EXPECT_EQ(tab(*active_tab()).url, "https://c.example/");
  // Every other web view stays hidden.
  for (const auto& tab : strip()) EXPECT_EQ(view_visible(tab.label), tab.active) << tab.url;
}

TEST_F(Restore, UnusableFilesRestoreNothing) {
  // In turn: a tab without an address, a window without tabs, a tab whose text is only a search
  // phrase, text that is not JSON, and an empty file. Each must end in one new tab and not in an
  // error.
  for (const char* text : {R"({"windows":[{"tabs":[{"title":"no address"}]}]})", R"({"windows":[{}]})",
                           R"({"windows":[{"tabs":[{"url":"just words"}]}]})", "not json", ""}) {
    // All cases share one state. Without resetting the flag and clearing the windows, every case
    // after the first would get Existing and never read its file.
    state.restore_attempted = false;
    state.windows.with([](auto& windows) { windows.clear(); });
    write_session(text);
    EXPECT_EQ(ready(), StartState::Fresh) << text;
    EXPECT_EQ(urls(), std::vector<std::string>{"quorvane//newtab"}) << text;
  }
}

TEST_F(Restore, TopLevelTabsRestoreIntoTheCallingWindow) {
  // A file with a tabs list at the top level and no windows list is treated as a single window.
  // Its tabs go to the caller, and no second window is created.
  write_session(R"({"tabs":[{"url":"https://a.example/"},{"url":"https://b.example/"}]})");
  EXPECT_EQ(ready(), StartState::Restored);
  EXPECT_EQ(urls(), (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
  EXPECT_EQ(shell.sim_window("window-3"), nullptr);
}

TEST_F(Restore, MissingFileStartsFreshAndTheNewTabIsSaved) {
  EXPECT_EQ(ready(), StartState::Fresh);
  EXPECT_EQ(urls(), std::vector<std::string>{"quorvane//newtab"});
  EXPECT_TRUE(saved(session_file()));
}

TEST_F(Restore, GoneWindowIsRefused) {
  auto answer = browser_ui_ready(parts(), "window-8");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "window not found");
  // A refused call must not use up the one restore attempt, so a window that does exist can still
  // restore the session.
  EXPECT_FALSE(state.restore_attempted.load());
}

TEST_F(Restore, AnEarlyRestoreOpensTheTabsBeforeTheChromeIsReadyAndGivesItsAnswer) {
  write_session(R"({"windows":[{"tabs":[{"url":"https://a.example/"},{"url":"https://b.example/","active":true}]}]})");
  begin_early_restore(parts(), "main");
  begin_early_restore(parts(), "main");  // a second call does nothing
  // Lets the shell finish its pending work before the tabs are read. No chrome has reported ready
  // at this point, so the tabs can only come from the early restore.
  shell.settle();
  EXPECT_EQ(urls(), (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
  EXPECT_EQ(tab(*active_tab()).url, "https://b.example/");
  EXPECT_TRUE(state.restore_attempted.load());

  // The ready report takes the early answer and opens nothing more.
  shell.clear_emitted_events();
  EXPECT_EQ(ready(), StartState::Restored);
  EXPECT_EQ(urls().size(), 2u);
  // No tab was opened by this report, yet the chrome is still told once, because the tabs appeared
  // before it was ready.
  EXPECT_EQ(tabs_changed_count(), 1u);
  // The early answer is handed out once. A second report is treated like that of any reloaded
  // chrome.
  EXPECT_EQ(ready(), StartState::Existing);
}

TEST_F(Restore, AnEarlyRestoreIsOnlyForTheWindowItBeganFor) {
  write_session(R"({"windows":[{"tabs":[{"url":"https://a.example/"}]}]})");
  begin_early_restore(parts(), "main");
  shell.settle();
  ASSERT_TRUE(shell.create_window(platform::WindowConfig{.label = "window-5"}).ok());
  // Another window reports first and must not receive the answer meant for "main". It gets a fresh
  // start, and the answer is still there when "main" asks.
  EXPECT_EQ(ready("window-5"), StartState::Fresh);
  EXPECT_EQ(ready(), StartState::Restored);
}

TEST_F(Restore, NoEarlyRestoreAfterARestoreWasAttempted) {
  set_startup(store::StartupBehaviour::NewTab);
  EXPECT_EQ(ready(), StartState::Fresh);
  // The first report already used the restore attempt, so this opens nothing and leaves no answer
  // behind. The next report is Existing, not Restored.
  begin_early_restore(parts(), "main");
  shell.settle();
  EXPECT_EQ(urls(), std::vector<std::string>{"quorvane//newtab"});
  EXPECT_EQ(ready(), StartState::Existing);
}

TEST_F(Restore, EveryAnswerIsFollowedByTabsChanged) {
  set_startup(store::StartupBehaviour::NewTab);
  ready();
  shell.clear_emitted_events();
  // Existing changes no tab, but the event is still sent, so a chrome that has just reloaded is
  // told about the tabs it already has.
  EXPECT_EQ(ready(), StartState::Existing);
  EXPECT_EQ(tabs_changed_count(), 1u);
}

}  // namespace
}  // namespace qv::browser
