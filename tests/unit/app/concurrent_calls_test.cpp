// Asynchronous commands run on the worker pool while the main thread delivers engine events and runs
// the jobs the workers queue: the shared state stays whole (and the ThreadSanitizer build checks
// that no access goes unguarded).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "app/dispatcher.h"
#include "browser/tabs_fixture.h"
#include "support/command_calls.h"

namespace qv::app {
namespace {

// Sends commands through the dispatcher without waiting for their replies. Tests watch `answered`
// while they keep the main thread's jobs moving.
class ConcurrentCalls : public browser::testing::TabsTest {
 protected:
  void call(const std::string& name, Json payload) {
    handle_command_call(shell, qv::testing::placed_parts(shell),
                        platform::CommandRequest{name, std::move(payload), false, "main"},
                        [this, name](bool ok, Json value) {
                          if (!ok) {
                            std::lock_guard guard(failures_lock);
                            failures.push_back(name + ": " + value.dump());
                          }
                          // Counted after the failure is recorded, so once a test has seen the
                          // full count it can read `failures` without the lock.
                          ++answered;
                        });
  }

  std::atomic<int> answered{0};
  std::mutex failures_lock;  // replies come from several workers at once
  std::vector<std::string> failures;
};

TEST_F(ConcurrentCalls, TabCommandsOnWorkersAndEngineEventsOnTheMainThread) {
  browser::BrowserTab first = open("https://a.example/");
  auto* page = shell.sim_content_view(first.label);
  ASSERT_NE(page, nullptr);
  page->complete_navigation("A");

  constexpr int kTabs = 6;
  // Six new tabs race with muting, zooming and activating, nine calls in all.
  for (int i = 0; i < kTabs; ++i) call("create_tab", Json{{"url", "https://n" + std::to_string(i) + ".example/"}});
  call("set_tab_muted", Json{{"tabId", first.id}, {"muted", true}});
  call("zoom_window", Json{{"direction", "in"}});
  call("activate_tab", Json{{"tabId", first.id}});
  const int calls = kTabs + 3;

  // The main thread has to keep running queued jobs here, since workers may depend on them before
  // they can answer. Title, sound and icon change between rounds, so the events keep altering tab
  // state while the commands run.
  for (int round = 0; answered.load() < calls; ++round) {
    shell.run_pending_main_jobs();
    page->simulate_title("Title " + std::to_string(round % 5));
    page->simulate_audio(round % 2 == 0);
    page->simulate_favicon("https://a.example/icon-" + std::to_string(round % 3) + ".png");
    std::this_thread::yield();
  }
  shell.settle();

  // No command here closes a tab that another one needs, so all nine must succeed.
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  auto tabs = strip();
  // The six created tabs and the first one make seven.
  ASSERT_EQ(tabs.size(), static_cast<std::size_t>(kTabs + 1));
  // The calls ran in no set order, but one tab is active, flagged and shown, whichever it is.
  auto active = active_tab();
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(flagged_active(), std::vector<std::string>{*active});
  // Checks each tab against its view: the view must exist, and it is visible exactly when its tab
  // is the active one.
  for (const auto& tab : tabs) {
    ASSERT_NE(shell.sim_content_view(tab.label), nullptr) << tab.id;
    EXPECT_EQ(view_visible(tab.label), tab.id == *active) << tab.id;
  }
  // Muting has to reach both the tab's record and the page's own configuration.
  EXPECT_TRUE(tab(first.id).muted);
  EXPECT_TRUE(page->config().muted);
}

TEST_F(ConcurrentCalls, MixedTabCommandsKeepTheStripAndTheViewsInStep) {
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) {
    browser::BrowserTab opened = open("https://t" + std::to_string(i) + ".example/");
    // Each tab finishes its first navigation before the racing calls begin, so they start from
    // loaded pages.
    shell.sim_content_view(opened.label)->complete_navigation("T" + std::to_string(i));
    ids.push_back(opened.id);
  }
  shell.settle();

  // The calls overlap on purpose: the third tab is navigated, sent back and closed, and the second
  // is duplicated, navigated, reloaded, moved and stopped, in whatever order the workers reach
  // them.
  const std::pair<std::string, Json> calls[] = {
      {"close_tab", Json{{"tabId", ids[0]}}},
      {"duplicate_tab", Json{{"tabId", ids[1]}}},
      {"navigate_tab", Json{{"tabId", ids[2]}, {"url", "quorvane//history"}}},
      {"navigate_tab", Json{{"tabId", ids[1]}, {"url", "https://b.example/"}}},
      {"set_tab_pinned", Json{{"tabId", ids[3]}, {"pinned", true}}},
      {"reload_tab", Json{{"tabId", ids[1]}}},
      {"go_back", Json{{"tabId", ids[2]}}},
      {"reopen_tab", Json::object()},
      {"activate_tab", Json{{"tabId", ids[3]}}},
      {"move_tab", Json{{"tabId", ids[1]}, {"index", 0}}},
      {"stop_tab", Json{{"tabId", ids[1]}}},
      {"close_tab", Json{{"tabId", ids[2]}}},
      {"create_tab", Json{{"url", "https://new.example/"}}},
  };
  for (const auto& [name, payload] : calls) call(name, payload);
  const int count = static_cast<int>(std::size(calls));

  for (int round = 0; answered.load() < count; ++round) {
    shell.run_pending_main_jobs();
    // Labels and views are looked up afresh each round because the racing calls close and create
    // tabs; a pointer kept from an earlier round could be stale.
    for (const auto& label : shell.content_view_labels()) {
      auto* view = shell.sim_content_view(label);
      view->simulate_title("Title " + std::to_string(round % 4));
      view->simulate_audio(round % 2 == 0);
      if (round % 3 == 0) view->complete_navigation();
    }
    std::this_thread::yield();
  }
  shell.settle();

  // Some calls may fail (their tab closed meanwhile); what is left must agree with itself.
  auto tabs = strip();
  ASSERT_FALSE(tabs.empty());
  auto active = active_tab();
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(flagged_active(), std::vector<std::string>{*active});
  // The check runs from views to tabs: a view left behind by a closed tab fails, while a tab that
  // has no view is not reported.
  std::set<std::string> in_strip;
  for (const auto& tab : tabs) in_strip.insert(tab.label);
  for (const auto& label : shell.content_view_labels()) {
    EXPECT_TRUE(in_strip.count(label)) << "a view without a tab: " << label;
    EXPECT_EQ(view_visible(label), label == *active) << label;
  }
}

TEST_F(ConcurrentCalls, OpenDialogsLeaveTheCommandWorkersFree) {
  // More waits than the fixed pool has workers, of every kind that waits for a person.
  const unsigned waits = std::max(2u, std::thread::hardware_concurrency()) + 1;
  const char* waiting[] = {"pick_bookmarks_export_path", "pick_bookmarks_file", "pick_download_dir"};
  open("https://a.example/");
  for (unsigned i = 0; i < waits; ++i) call(waiting[i % std::size(waiting)], Json::object());
  // One deadline serves both loops below, so a blocked pool ends in a failed check after ten
  // seconds instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shell.open_file_dialog_count() < waits && std::chrono::steady_clock::now() < deadline) {
    shell.run_pending_main_jobs();
    std::this_thread::yield();
  }
  // All dialogs are open and nothing has been answered, so every one of these calls is still
  // waiting when the tab command is sent.
  ASSERT_EQ(shell.open_file_dialog_count(), waits);
  ASSERT_EQ(answered.load(), 0);

  call("create_tab", Json{{"url", "https://b.example/"}});
  while (answered.load() < 1 && std::chrono::steady_clock::now() < deadline) {
    shell.run_pending_main_jobs();
    std::this_thread::yield();
  }
  // The dialogs are still open at this point, so the single answer must be the tab command's.
  EXPECT_EQ(answered.load(), 1) << "a tab command waited behind the open dialogs";
  EXPECT_EQ(strip().size(), 2u);

  while (shell.file_dialog_open()) shell.answer_file_dialog(platform::FileDialogAnswer::cancelled());
  shell.settle();
  // A cancelled dialog also answers its command, so the total is all the waits plus the tab
  // command.
  EXPECT_EQ(answered.load(), static_cast<int>(waits) + 1);
}

}  // namespace
}  // namespace qv::app
