/*
 * Checks the life of browser windows, from numbering, registration and creation to the clean-up
 * when one closes. Opening a window passes through the window manager, which finds the session and
 * profile and gives the number, then through the shell, which builds the native window, and ends
 * with registration. Closing the simulated window runs the reverse path, which drops its records
 * and views and saves the session again. Tests with the BrowserTest fixture start with main
 * already registered, while the plain tests build their own state to reach cases before or without
 * that setup.
 */
#include "browser/windows.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "browser/session.h"
#include "browser_fixture.h"

namespace qv::browser {
namespace {

using testing::BrowserTest;
using testing::web_tab;

// The highest number accounted for so far. Opening a window raises it first and uses the raised
// value in the label.
std::uint64_t window_counter(BrowserState& state) {
  return state.window_manager.with([](const WindowManager& manager) { return manager.window_counter; });
}

// Labels in registration order, copied inside the callback so that the result does not refer to
// the manager's own list.
std::vector<std::string> registered_labels(BrowserState& state) {
  return state.window_manager.with([](const WindowManager& manager) {
    std::vector<std::string> labels;
    for (const auto& window : manager.registered) labels.push_back(window.label);
    return labels;
  });
}

std::vector<std::string> profile_ids(BrowserState& state) {
  return state.window_manager.with([](const WindowManager& manager) {
    std::vector<std::string> ids;
    for (const auto& profile : manager.profiles) ids.push_back(profile.id);
    return ids;
  });
}

// Main takes number 1 and leaves the counter at 2. A new window raises the counter before using
// it, so the first label is window-3 and no window is called window-2. Private windows draw from
// the same counter.
TEST_F(BrowserTest, MainIsNumberOneAndTheFirstNewWindowIsThree) {
  auto main = state.window_manager.with([](const WindowManager& manager) { return *manager.find_window("main"); });
  EXPECT_EQ(main.number, 1u);
  EXPECT_EQ(main.kind, WindowKind::Main);
  EXPECT_EQ(main.session, "default");
  EXPECT_EQ(main.profile, "default-normal");
  EXPECT_FALSE(main.minimal_chrome);
  EXPECT_EQ(window_counter(state), 2u);

  EXPECT_EQ(create_window(window_parts()).value(), "window-3");
  EXPECT_EQ(create_private_window(window_parts()).value(), "window-4");
  EXPECT_EQ(create_window(window_parts()).value(), "window-5");
  EXPECT_EQ(registered_labels(state), (std::vector<std::string>{"main", "window-3", "window-4", "window-5"}));
}

// The fixture has registered main once, so this is the second call, and it must add no window or
// profile and use no number. The whole of stderr is compared, so any other output during the call
// fails the test. The line names the profile default, although its identifier is default-normal.
TEST_F(BrowserTest, RegisteringMainAgainChangesNothingButTheLine) {
  ::testing::internal::CaptureStderr();
  register_main_window(state, data_folder());
  std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(line, "[WINDOW] main window registered: kind=Main profile=default\n");
  EXPECT_EQ(registered_labels(state), std::vector<std::string>{"main"});
  EXPECT_EQ(profile_ids(state), std::vector<std::string>{"default-normal"});
  EXPECT_EQ(window_counter(state), 2u);
}

// Main takes the counter's present value and leaves it one higher: 6 becomes its number and 7
// remains. The default profile's folder sits under profiles in the data folder but directly under
// the cache folder.
TEST(MainWindowRegistration, TakesNumberFromACounterAlreadyPastOne) {
  BrowserState state;
  state.window_manager.with([](WindowManager& manager) { manager.window_counter = 6; });
  register_main_window(state, MainWindowFolders{"/data", "/cache"});
  state.window_manager.with([](const WindowManager& manager) {
    EXPECT_EQ(manager.find_window("main")->number, 6u);
    EXPECT_EQ(manager.window_counter, 7u);
    ASSERT_EQ(manager.sessions.size(), 1u);
    EXPECT_EQ(manager.sessions[0].folder, std::filesystem::path("/data/profiles/default"));
    EXPECT_EQ(manager.sessions[0].cache_folder, std::filesystem::path("/cache/default"));
  });
}

// A new window takes its settings from the configured main window, but it is shown and focused
// even though main itself is still hidden here.
TEST_F(BrowserTest, NewWindowCopiesMainVisibleAndFocused) {
  ASSERT_EQ(create_window(window_parts()).value(), "window-3");
  shell.run_pending_main_jobs();  // shown and focused by the window manager
  auto* window = shell.sim_window("window-3");
  ASSERT_NE(window, nullptr);
  platform::WindowConfig expected = context::main_window_config();
  const auto& config = window->config();
  EXPECT_EQ(config.title, expected.title);
  EXPECT_EQ(config.page, "index.html");
  EXPECT_EQ(config.width, 1100);
  EXPECT_EQ(config.height, 720);
  EXPECT_EQ(config.min_width, 1100);
  EXPECT_EQ(config.min_height, 720);
  EXPECT_FALSE(config.decorations);
  EXPECT_FALSE(config.file_drop);
  EXPECT_TRUE(window->is_visible());
  EXPECT_TRUE(window->is_focused());
  EXPECT_FALSE(shell.sim_window("main")->is_visible());  // the template itself is untouched
}

// The second private window reuses the profile made for the first, so the list holds a single
// private entry. Closing window-3 leaves it in place because window-4 still uses it, and closing
// window-4 removes it.
TEST_F(BrowserTest, PrivateWindowsShareOneProfileUntilTheLastCloses) {
  ASSERT_EQ(create_private_window(window_parts()).value(), "window-3");
  ASSERT_EQ(create_private_window(window_parts()).value(), "window-4");
  EXPECT_EQ(profile_ids(state), (std::vector<std::string>{"default-normal", "private"}));

  shell.sim_window("window-3")->close();
  EXPECT_EQ(profile_ids(state), (std::vector<std::string>{"default-normal", "private"}));
  shell.sim_window("window-4")->close();
  EXPECT_EQ(profile_ids(state), std::vector<std::string>{"default-normal"});
  EXPECT_EQ(registered_labels(state), std::vector<std::string>{"main"});
}

// The answers are compared as text, so the order of the members matters as well as their values.
// The label setup was never registered and is answered as a normal window with full chrome.
TEST_F(BrowserTest, WindowInfoByKind) {
  ASSERT_TRUE(create_window(window_parts()).ok());
  ASSERT_TRUE(create_private_window(window_parts()).ok());
  EXPECT_EQ(to_compact_text(window_info(state, "main")),
            R"({"kind":"main","chrome":"full","isPrivate":false,"platform":"linux"})");
  EXPECT_EQ(to_compact_text(window_info(state, "window-3")),
            R"({"kind":"normal","chrome":"full","isPrivate":false,"platform":"linux"})");
  EXPECT_EQ(to_compact_text(window_info(state, "window-4")),
            R"({"kind":"incognito","chrome":"full","isPrivate":true,"platform":"linux"})");
  EXPECT_EQ(to_compact_text(window_info(state, "setup")),
            R"({"kind":"normal","chrome":"full","isPrivate":false,"platform":"linux"})");

  // Chrome follows the window's own minimal flag and not its kind. The profile gone does not
  // exist, and such a window is reported as not private.
  register_window("window-9", WindowKind::Popup);
  // The window just registered is the last in the list, which is why back() reaches it.
  state.window_manager.with([](WindowManager& manager) {
    manager.registered.back().minimal_chrome = true;
    manager.registered.back().profile = "gone";
  });
  EXPECT_EQ(to_compact_text(window_info(state, "window-9")),
            R"({"kind":"popup","chrome":"minimal","isPrivate":false,"platform":"linux"})");
}

// The number and the staged tabs are settled before the native window is built, and a failed build
// undoes neither. The tabs stay staged under window-3, no such window is registered, and the next
// window is window-4.
TEST_F(BrowserTest, FailuresKeepTheNumberAndTheStagedTabs) {
  shell.fail_next_window_creation("could not build the window");
  RestorableTab staged{.url = "https://a.example/"};
  auto failed = open_browser_window(window_parts(), OpenWindowRequest{}, {staged});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "could not build the window");
  EXPECT_EQ(registered_labels(state), std::vector<std::string>{"main"});
  auto staged_labels =
      state.staged_tabs.with([](std::vector<StagedTabs>& s) { return s.size() == 1 ? s[0].label : ""; });
  EXPECT_EQ(staged_labels, "window-3");
  EXPECT_EQ(create_window(window_parts()).value(), "window-4");
}

// The empty list leaves no main window configuration to copy. The counter has already gone from 2
// to 3 when this is noticed, so the number is lost.
TEST(OpenBrowserWindow, WithoutConfiguredWindowFailsAfterNumbering) {
  platform::sim::SimShell shell;
  auto owner = std::make_shared<BrowserState>(std::vector<platform::WindowConfig>{});
  shell.manage(owner);
  register_main_window(*owner, MainWindowFolders{"/data", "/cache"});
  auto failed = create_window(WindowParts{shell, *owner});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "no window configured");
  EXPECT_EQ(window_counter(*owner), 3u);
}

// With no profile at all, that is the first failure reported. When both names are unknown the
// session is reported, so it is checked before the profile. The last call still gets window-3,
// which shows that the unknown session and profile used no number.
TEST(OpenBrowserWindow, WindowManagerFailuresInOrderOfChecking) {
  platform::sim::SimShell shell;
  auto owner = std::make_shared<BrowserState>();
  shell.manage(owner);
  EXPECT_EQ(create_window(WindowParts{shell, *owner}).error(), "the window manager has no profile yet");
  register_main_window(*owner, MainWindowFolders{"/data", "/cache"});
  EXPECT_EQ(
      open_browser_window(WindowParts{shell, *owner}, OpenWindowRequest{.session = "work", .profile = "nope"}).error(),
      "unknown session `work`");
  EXPECT_EQ(open_browser_window(WindowParts{shell, *owner}, OpenWindowRequest{.profile = "nope"}).error(),
            "unknown profile `nope`");
  EXPECT_EQ(open_browser_window(WindowParts{shell, *owner}, OpenWindowRequest{.profile = "default-normal"}).value(),
            "window-3");
}

// The test thread plays the main thread. Calling get() at once would block it while the worker
// waits for a job that only this thread runs, so the loop alternates between a short wait and the
// pending jobs. The explicit async policy matters: a deferred task would never become ready and
// the loop would not end.
TEST_F(BrowserTest, OpeningFromAWorkerCreatesAndRegistersOnTheMainThread) {
  auto opened = std::async(std::launch::async, [this] { return create_private_window(window_parts()); });
  // The worker waits for its main-thread step; run it as the main loop would.
  while (opened.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) shell.run_pending_main_jobs();
  auto label = opened.get();
  ASSERT_TRUE(label.ok()) << label.error();
  EXPECT_EQ(*label, "window-3");
  EXPECT_NE(shell.sim_window("window-3"), nullptr);
  EXPECT_TRUE(window_is_private(state, "window-3"));
}

// Closing window-3 must clear everything kept for it: its tabs, the staged tabs, the page source
// stored under tab-3, its registration and its two views. Main and tab-1 have to survive.
TEST_F(BrowserTest, ClosingAWindowForgetsItReleasesItsViewsAndSavesWithoutIt) {
  ASSERT_EQ(create_window(window_parts()).value(), "window-3");
  put_tabs("main", {web_tab("tab-1", "https://a.example/")});
  put_tabs("window-3", {web_tab("tab-2", "https://b.example/"), web_tab("tab-3", "https://c.example/")});
  stage_window_tabs(state, "window-3", {RestorableTab{.url = "https://later.example/"}});
  state.page_sources.with([](auto& sources) { sources["tab-3"] = ViewSourceEntry{"<html>", "https://c.example/"}; });
  // Saved while both windows are open, so a file with one window afterwards proves that closing
  // wrote it again.
  save_session(state);

  add_view("tab-1");
  add_view("tab-2", "window-3");
  add_view("tab-3", "window-3");

  shell.sim_window("window-3")->close();

  EXPECT_EQ(shell.destroyed_content_views(), (std::vector<std::string>{"tab-2", "tab-3"}));
  EXPECT_EQ(shell.content_view_labels(), std::vector<std::string>{"tab-1"});
  auto labels = state.windows.with([](std::vector<BrowserWindow>& windows) {
    std::vector<std::string> window_labels;
    for (const auto& window : windows) window_labels.push_back(window.label);
    return window_labels;
  });
  EXPECT_EQ(labels, std::vector<std::string>{"main"});
  EXPECT_EQ(state.staged_tabs.with([](std::vector<StagedTabs>& s) { return s.size(); }), 0u);
  EXPECT_EQ(state.page_sources.with([](auto& sources) { return sources.size(); }), 0u);
  EXPECT_EQ(registered_labels(state), std::vector<std::string>{"main"});
  auto file = read_session_file(saved_text(session_file()));
  ASSERT_TRUE(file.ok());
  ASSERT_EQ(file->windows.size(), 1u);
  EXPECT_EQ(file->windows[0].tabs[0].url, "https://a.example/");
}

// The handler must be attached first, as it carries the resize to the layout. With chrome 88 high
// and an inset of 8, the view starts at 88 + 8 = 96, is 1300 - 16 = 1284 wide and 900 - 88 - 16 =
// 796 high.
TEST_F(BrowserTest, ResizingAWindowLaysItsTabsOutAgain) {
  attach_window_event_handler(window_parts(), "main");
  put_tabs("main", {web_tab("tab-1", "https://a.example/")});
  auto& view = add_view("tab-1");
  shell.sim_window("main")->simulate_resize(platform::Size{1300, 900});
  EXPECT_EQ(view.bounds(), (platform::Rect{8, 96, 1284, 796}));  // below the chrome's default bars
}

}  // namespace
}  // namespace qv::browser
