// The sim backend keeps the gtk backend's contract: main-thread jobs and evaluation answers are queued,
// never run inside the call; engine events come in the engine's order; main-thread-only methods refuse
// other threads.
#include "platform/sim/sim_shell.h"

#include <gtest/gtest.h>

#include <thread>

namespace qv::platform::sim {
namespace {

// Writes every engine event as one line.
class RecordingListener : public ContentViewListener {
 public:
  // Lines are appended in arrival order, so comparing the whole vector checks order and
  // completeness together: a missing, extra or swapped event fails the test.
  std::vector<std::string> lines;

  // Compared with the whole request address, so a URL that differs by one character is allowed.
  std::string refused;  // the address the policy refuses

  // The line is recorded before the decision is taken, so a denied navigation still leaves its
  // "request" line.
  NavigationDecision on_navigation_requested(const std::string&, const NavigationRequest& request) override {
    lines.push_back("request " + request.url);
    return request.url == refused ? NavigationDecision::Deny : NavigationDecision::Allow;
  }
  void on_load_started(const std::string&, const std::string&) override { lines.push_back("started"); }
  void on_load_committed(const std::string&, const std::string& url) override { lines.push_back("committed " + url); }
  void on_load_finished(const std::string&, const std::string& url) override { lines.push_back("finished " + url); }
  // The error's fields are left out of the line; tests learn from it which address failed and
  // when, not why.
  void on_load_failed(const std::string&, const std::string& url, const LoadError&) override {
    lines.push_back("failed " + url);
  }
  void on_address_changed(const std::string&, const std::string& url) override { lines.push_back("address " + url); }
  void on_title_changed(const std::string&, const std::string& title) override { lines.push_back("title " + title); }
  void on_favicon_changed(const std::string&, const std::optional<std::string>&) override {
    lines.push_back("favicon");
  }
  void on_audio_changed(const std::string&, bool) override { lines.push_back("audio"); }
  void on_page_message(const std::string&, const std::string&) override { lines.push_back("message"); }
  void on_web_process_crashed(const std::string&) override { lines.push_back("crashed"); }
};

class SimShellTest : public ::testing::Test {
 protected:
  // The window has to exist before view() runs, because the content view names it in window_label.
  // No main job has run at this point, so the window's chrome does not listen yet.
  void SetUp() override { ASSERT_TRUE(shell.create_window(WindowConfig{.label = "main"}).ok()); }

  // Returns a reference to a view that the shell keeps. The label is fixed, so a test that wants a
  // fresh view first destroys the old one, as the table test does, and then drops its old
  // reference. The check is EXPECT and not ASSERT because ASSERT can only be used in a function
  // that returns void.
  SimContentView& view(const std::string& url = "") {
    auto created =
        shell.create_content_view(ContentViewConfig{.label = "tab-1", .window_label = "main", .url = url}, listener);
    EXPECT_TRUE(created.ok());
    return *shell.sim_content_view("tab-1");
  }

  // Declared before the shell, so it is destroyed after it: members are destroyed in reverse
  // order, and the shell's views were given this listener.
  RecordingListener listener;
  SimShell shell;
};

TEST_F(SimShellTest, MainThreadJobsAreQueuedEvenFromTheMainThreadAndRunInOrder) {
  std::vector<int> ran;
  // Job 1 queues job 3 while the queue is being drained. Job 2 is already waiting by then, so 3
  // goes behind it and the result is 1, 2, 3; a nested job run inside the call would give 1, 3, 2.
  shell.run_on_main([&] {
    ran.push_back(1);
    shell.run_on_main([&] { ran.push_back(3); });
  });
  shell.run_on_main([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  // One call is enough for the nested job too: the drain goes on to jobs that were added while it
  // ran.
  shell.run_pending_main_jobs();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(SimShellTest, EvaluationsAnswerThroughTheMainLoop) {
  SimContentView& page = view();
  page.set_evaluation_result(Json(7));
  // The window is given an error and the page a value, so the two callbacks below cover both
  // branches of Result: the number 7 becomes the text "7", and the error arrives as its message.
  shell.sim_window("main")->set_evaluation_result(error("no chrome"));
  std::vector<std::string> answers;
  page.evaluate("1 + 6",
                [&](Result<Json> result) { answers.push_back(result ? to_compact_text(*result) : result.error()); });
  shell.window("main")->evaluate_in_chrome("x", [&](Result<Json> result) {
    answers.push_back(result ? to_compact_text(*result) : result.error());
  });
  // Both callbacks are still waiting here. The later check also fixes their order: the page was
  // asked first, so its answer comes first.
  EXPECT_TRUE(answers.empty());
  shell.run_pending_main_jobs();
  EXPECT_EQ(answers, (std::vector<std::string>{"7", "no chrome"}));
}

TEST_F(SimShellTest, EngineEventsComeInTheEnginesOrder) {
  struct Case {
    std::string name;
    std::function<void(SimContentView&)> act;
    std::vector<std::string> events;
  };
  // Used by the failure case, whose lambda therefore captures by reference while the others
  // capture nothing.
  const LoadError refused{"g-io-error-quark", 39, "Connection refused", false};
  const Case cases[] = {
      {"navigate: the address inside the call",
       [](SimContentView& page) { page.navigate("https://b.example/"); },
       {"address https://b.example/"}},
      {"navigate, then the load completes: the policy first",
       [](SimContentView& page) {
         // navigate() on its own reports just the new address. The policy request and "started"
         // wait for complete_navigation(), which also delivers the title between "committed" and
         // "finished". A page's own navigation differs: there the request comes before the
         // address.
         page.navigate("https://b.example/");
         page.complete_navigation("B");
       },
       {"address https://b.example/", "request https://b.example/", "started", "committed https://b.example/",
        "title B", "finished https://b.example/"}},
      {"a page's own navigation",
       [](SimContentView& page) { page.simulate_load("https://b.example/"); },
       {"request https://b.example/", "address https://b.example/", "started", "committed https://b.example/",
        "finished https://b.example/"}},
      {"a failure before commit goes back to the page shown",
       [&](SimContentView& page) { page.simulate_load_failure("https://b.example/", refused); },
       {"request https://b.example/", "address https://b.example/", "started", "address https://a.example/",
        "failed https://b.example/", "finished https://a.example/"}},
      {"back: the previous address at once, the load when it completes",
       [](SimContentView& page) {
         // The first five lines belong to the load of b. go_back() then adds the address of a at
         // once, and complete_navigation() adds the remaining four, again beginning with the
         // policy request.
         page.simulate_load("https://b.example/");
         page.go_back();
         page.complete_navigation();
       },
       {"request https://b.example/", "address https://b.example/", "started", "committed https://b.example/",
        "finished https://b.example/", "address https://a.example/", "request https://a.example/", "started",
        "committed https://a.example/", "finished https://a.example/"}},
      {"a titled page loses its title when the next load starts",
       [](SimContentView& page) {
         // The old title is cleared between "started" and "committed", which shows as "title "
         // with nothing behind it; "title B" follows after the commit. Pages without a title in
         // the other cases produce no such line.
         page.simulate_title("A");
         page.simulate_load("https://b.example/", "B");
       },
       {"title A", "request https://b.example/", "address https://b.example/", "started", "title ",
        "committed https://b.example/", "title B", "finished https://b.example/"}},
      {"reload keeps the address",
       [](SimContentView& page) {
         // No "address" line is expected, because the address does not change; the policy is still
         // asked.
         page.reload();
         page.complete_navigation();
       },
       {"request https://a.example/", "started", "committed https://a.example/", "finished https://a.example/"}},
      {"stop cancels the load under way",
       [](SimContentView& page) {
         // The request and the start were still due when stop() is called, so they are reported
         // first. The cancelled load then ends like a failure before commit: the address returns
         // to a, b is reported as failed, and the finish names a.
         page.navigate("https://b.example/");
         page.stop();
       },
       {"address https://b.example/", "request https://b.example/", "started", "address https://a.example/",
        "failed https://b.example/", "finished https://a.example/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading a to its end gives the failure, back, reload and stop cases a committed page to
    // return to.
    SimContentView& page = view("https://a.example/");
    page.complete_navigation();
    // Drops the events of that first load, so the expected lists hold those of the case alone.
    listener.lines.clear();
    c.act(page);
    EXPECT_EQ(listener.lines, c.events);
    // The next round creates "tab-1" again, so the label has to be free, and its history must not
    // carry over.
    shell.destroy_content_view("tab-1");
  }
}

// Formats an emitted event as "target event". An event sent with emit_all has the target "*", so
// "* both-loaded?" is a broadcast and "second second-late" went to one window.
std::vector<std::string> event_names(const SimShell& shell) {
  std::vector<std::string> names;
  for (const auto& event : shell.emitted_events()) names.push_back(event.target + " " + event.event);
  return names;
}

TEST_F(SimShellTest, AWorkersEventReachesTheChromeThroughTheMainLoop) {
  shell.run_pending_main_jobs();  // the chrome has loaded and listens
  // Joining here means the worker's event is already queued before the main thread emits its own.
  // It still arrives second: the main thread's event is delivered inside the call, the worker's
  // waits for the main loop.
  std::thread([&] { shell.emit_all("tabs-changed", Json{{"from", "worker"}}); }).join();
  shell.emit_all("tabs-changed", Json{{"from", "main"}});
  // ASSERT, because the next line indexes the first element and must not run on an empty list.
  ASSERT_EQ(shell.emitted_events().size(), 1u);
  EXPECT_EQ(shell.emitted_events()[0].payload["from"], "main");
  shell.run_pending_main_jobs();
  ASSERT_EQ(shell.emitted_events().size(), 2u);
  EXPECT_EQ(shell.emitted_events()[1].payload["from"], "worker");
  EXPECT_EQ(shell.sim_window("main")->received_events().size(), 2u);
}

TEST_F(SimShellTest, EventsSentBeforeAChromeListensAreDropped) {
  // Neither this broadcast nor the event addressed to "main" is kept for later: both are absent
  // from the list compared at the end.
  shell.emit_all("early", nullptr);
  shell.emit_to("main", "early-to-main", nullptr);
  EXPECT_FALSE(shell.sim_window("main")->chrome_listens());
  shell.run_pending_main_jobs();
  // From here the two windows differ: "main" has loaded and listens, "second" has not. The
  // broadcast is therefore recorded for the sake of "main", while the event sent to "second" alone
  // is lost.
  ASSERT_TRUE(shell.create_window(WindowConfig{.label = "second"}).ok());
  shell.emit_all("both-loaded?", nullptr);
  shell.emit_to("second", "second-early", nullptr);
  shell.run_pending_main_jobs();
  shell.emit_to("second", "second-late", nullptr);
  // An unknown label leaves no record and does not disturb the others.
  shell.emit_to("gone", "to-no-window", nullptr);
  EXPECT_EQ(event_names(shell), (std::vector<std::string>{"* both-loaded?", "second second-late"}));
  // "main" got the broadcast and "second" got "second-late". The broadcast was not delivered to
  // "second" once its chrome had loaded, or its count would be 2.
  EXPECT_EQ(shell.sim_window("main")->received_events().size(), 1u);
  EXPECT_EQ(shell.sim_window("second")->received_events().size(), 1u);
}

TEST_F(SimShellTest, TheProgramsOwnNavigationsGoThroughTheNavigationPolicy) {
  SimContentView& page = view("https://a.example/");
  page.complete_navigation();
  listener.refused = "file:///etc/hosts";
  listener.lines.clear();
  // The address changes before the policy has been asked, so even an address that will be refused
  // is shown for a moment.
  page.navigate("file:///etc/hosts");
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"address file:///etc/hosts"}));
  // Here the main loop asks the policy, without complete_navigation(). The refusal puts the former
  // address back.
  shell.run_pending_main_jobs();
  page.complete_navigation();  // nothing is under way any more
  // A refused navigation ends with the restored address: it has no "started" and no "failed" line,
  // unlike a load that was stopped.
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"address file:///etc/hosts", "request file:///etc/hosts",
                                                      "address https://a.example/"}));
  EXPECT_EQ(page.current_url(), "https://a.example/");
  EXPECT_FALSE(page.is_loading());
}

TEST_F(SimShellTest, ShowAndFocusTakeEffectThroughTheMainLoop) {
  Window& main = *shell.window("main");
  // ok() says that the request was accepted, not that the window is visible already.
  ASSERT_TRUE(main.show().ok());
  EXPECT_FALSE(main.is_visible());
  shell.run_pending_main_jobs();
  EXPECT_TRUE(main.is_visible());
  EXPECT_TRUE(main.is_focused());

  ASSERT_TRUE(shell.create_window(WindowConfig{.label = "second"}).ok());
  Window& second = *shell.window("second");
  std::vector<WindowEventKind> seen;
  // Added after the first show has taken effect, so `seen` starts empty and records what the
  // second window's focus does to this one.
  main.add_event_listener([&](const WindowEvent& event) { seen.push_back(event.kind); });
  second.focus();  // presents it
  EXPECT_FALSE(second.is_focused());
  shell.run_pending_main_jobs();
  EXPECT_TRUE(second.is_visible());
  EXPECT_TRUE(second.is_focused());
  EXPECT_FALSE(main.is_focused());
  // Exactly one event: "main" loses the focus but is neither hidden nor otherwise changed in a way
  // it reports.
  EXPECT_EQ(seen, (std::vector<WindowEventKind>{WindowEventKind::Blurred}));

  // A show the program takes back before it happened leaves the window hidden.
  ASSERT_TRUE(shell.create_window(WindowConfig{.label = "third"}).ok());
  Window& third = *shell.window("third");
  ASSERT_TRUE(third.show().ok());
  // Called while the show is still queued. The hide must win although the show's job runs after
  // it; a job that showed the window regardless would leave it visible.
  third.hide();
  shell.run_pending_main_jobs();
  EXPECT_FALSE(third.is_visible());
}

TEST_F(SimShellTest, FailedLoadLeavesThePreviousPageCurrent) {
  SimContentView& page = view("https://a.example/");
  page.complete_navigation();
  page.simulate_load_failure("https://b.example/", LoadError{"g-io-error-quark", 39, "refused", false});
  EXPECT_EQ(page.current_url(), "https://a.example/");
  // The failed address must not enter the history. If it did, a.example would be an entry to go
  // back to.
  EXPECT_FALSE(page.can_go_back());
  EXPECT_FALSE(page.is_loading());
}

TEST_F(SimShellTest, MainThreadOnlyMethodsEndTheProcessOnAnotherThread) {
  // The "threadsafe" style starts the test program anew for the child instead of continuing from a
  // fork, which matters because the statement under test creates a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SimContentView& page = view();
  Window* window = shell.window("main");
  // A sample across the three kinds of object: the shell, a window and a content view. It mixes
  // reads such as current_url() with changes such as navigate(), since both are refused.
  const std::function<void()> calls[] = {
      [&] { shell.windows(); },    [&] { shell.content_view("tab-1"); },
      [&] { window->show(); },     [&] { page.navigate("https://a.example/"); },
      [&] { page.current_url(); },
  };
  for (const auto& call : calls) {
    // The thread is started inside the death statement, so the child process ends and the test
    // goes on with the next call. The text is matched against what the child wrote to stderr.
    EXPECT_DEATH(std::thread(call).join(), "a main-thread operation ran on another thread");
  }
}

}  // namespace
}  // namespace qv::platform::sim
