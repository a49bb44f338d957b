// The find commands as the chrome calls them, through the dispatcher, against a small engine that
// stands in for the find script of each tab's page.
#include "page/find_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "app/dispatcher.h"
#include "browser/tab_commands.h"
#include "browser/tabs_fixture.h"
#include "support/command_calls.h"

namespace qv::page {
namespace {

using browser::BrowserTab;
using Done = std::function<void(Result<Json>)>;

// The engine of one page: a fixed number of matches per query, a current match that steps and wraps.
struct FakeEngine {
  std::map<std::string, int> counts;  // matches of each query (folded as the page would: not here)
  int count = 0;
  int active = 0;
  std::vector<Json> requests;  // the operations received, in order
  bool answering = true;       // false: the page never answers
  std::optional<Done> held;    // with hold_next: the callback of an answer kept back
  bool hold_next = false;
  bool hold_all = false;                    // every answer is kept back in `kept`
  std::vector<std::pair<Done, Json>> kept;  // with hold_all: the answers kept back, in order

  Json report() const {
    return Json{{"supported", true}, {"match_count", count}, {"current_match", count ? active + 1 : 0}};
  }

  Json run(const Json& request) {
    requests.push_back(request);
    std::string op = request["op"];
    if (op == "search") {
      auto found = counts.find(request["query"].get<std::string>());
      count = found == counts.end() || request["query"] == "" ? 0 : found->second;
      active = 0;
    } else if ((op == "next" || op == "previous") && count > 0) {
      active = (active + (op == "next" ? 1 : -1) + count) % count;
    } else if (op == "clear") {
      count = 0;
      active = 0;
    }
    return report();
  }

  // Reads the request out of the call script the way the page would.
  void respond(const std::string& script, Done done) {
    std::size_t from = script.find("e.run(");
    std::size_t to = script.rfind("):null;");
    ASSERT_NE(from, std::string::npos) << script;
    auto request = parse_json_strict(script.substr(from + 6, to - from - 6));
    ASSERT_TRUE(request.ok()) << script;
    if (!answering) return;
    Json answer = run(*request);
    if (hold_next) {
      hold_next = false;
      held = std::move(done);
      return;
    }
    if (hold_all) {
      kept.emplace_back(std::move(done), answer);
      return;
    }
    done(answer);
  }
};

using Answer = qv::testing::CommandAnswer;

class FindCommands : public browser::testing::TabsTest {
 protected:
  // A page that answers is waited for long enough however busy the machine is; a test whose page
  // holds its answer back on purpose gives up soon instead.
  void SetUp() override {
    TabsTest::SetUp();
    wait_patiently();
  }
  static void wait_patiently() { set_find_answer_wait_for_testing(std::chrono::seconds(10)); }
  static void give_up_soon() { set_find_answer_wait_for_testing(std::chrono::milliseconds(100)); }
  void TearDown() override {
    TabsTest::TearDown();
    set_find_answer_wait_for_testing(std::chrono::milliseconds(0));
  }

  // Opens a web tab whose page carries `engine`.
  BrowserTab page(const std::string& address, FakeEngine& engine, const std::string& window = "main") {
    BrowserTab tab = open(address, window);
    shell.sim_content_view(tab.label)->set_page_script_responder(
        [&engine](const std::string& script, Done done) { engine.respond(script, std::move(done)); });
    return tab;
  }

  std::shared_ptr<Answer> start(const std::string& name, Json payload = Json::object(),
                                const std::string& window = "main") {
    return qv::testing::start_command(shell, name, std::move(payload), window);
  }

  Json call(const std::string& name, Json payload = Json::object(), const std::string& window = "main") {
    auto answer = start(name, std::move(payload), window);
    shell.settle();
    EXPECT_TRUE(answer->answered) << name;
    EXPECT_TRUE(answer->ok) << name << ": " << answer->value;
    return answer->value;
  }

  // Runs main-thread jobs until `done` holds (the workers wait for them meanwhile).
  template <class Predicate>
  void run_main_until(Predicate done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up);
      shell.run_pending_main_jobs();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  static Json state(std::string support, std::string query, bool case_sensitive, int count, int current, bool open) {
    return Json{{"support", support},   {"query", query},           {"case_sensitive", case_sensitive},
                {"match_count", count}, {"current_match", current}, {"open", open}};
  }

  std::vector<platform::EmittedEvent> find_events() {
    std::vector<platform::EmittedEvent> found;
    for (auto& event : shell.emitted_events()) {
      if (event.event == "find-changed") found.push_back(event);
    }
    return found;
  }
};

TEST_F(FindCommands, ANewWindowAnswersTheDefaultsWithoutAskingThePage) {
  FakeEngine engine;
  page("https://a.example/", engine);
  EXPECT_EQ(call("find_status"), state("unsupported", "", false, 0, 0, false));
  EXPECT_TRUE(engine.requests.empty());
}

TEST_F(FindCommands, SearchStepsBothWaysAndWraps) {
  FakeEngine engine;
  engine.counts["abc"] = 3;
  page("https://a.example/", engine);

  EXPECT_EQ(call("find_search", Json{{"query", "abc"}, {"caseSensitive", false}}),
            state("supported", "abc", false, 3, 1, true));
  EXPECT_EQ(engine.requests.back(), (Json{{"op", "search"}, {"query", "abc"}, {"caseSensitive", false}}));
  EXPECT_EQ(call("find_next")["current_match"], 2);
  EXPECT_EQ(call("find_next")["current_match"], 3);
  EXPECT_EQ(call("find_next")["current_match"], 1);
  EXPECT_EQ(call("find_previous")["current_match"], 3);
  EXPECT_EQ(call("find_refresh")["current_match"], 3);
  EXPECT_EQ(engine.requests.back(), (Json{{"op", "refresh"}}));
}

TEST_F(FindCommands, OpenSearchesTheStoredQueryOrTheOneGiven) {
  FakeEngine engine;
  engine.counts["abc"] = 2;
  page("https://a.example/", engine);
  call("find_search", Json{{"query", "abc"}, {"caseSensitive", true}});

  // Absent and null both keep the stored query and case setting.
  EXPECT_EQ(call("find_open"), state("supported", "abc", true, 2, 1, true));
  EXPECT_EQ(call("find_open", Json{{"query", nullptr}}), state("supported", "abc", true, 2, 1, true));
  EXPECT_EQ(engine.requests.back(), (Json{{"op", "search"}, {"query", "abc"}, {"caseSensitive", true}}));
  // The empty text empties it; the engine answers nothing found.
  EXPECT_EQ(call("find_open", Json{{"query", ""}}), state("supported", "", true, 0, 0, true));
}

TEST_F(FindCommands, AnInternalPageIsUnsupportedAndKeepsTheQuery) {
  open("quorvane//newtab");
  EXPECT_EQ(call("find_search", Json{{"query", "abc"}, {"caseSensitive", true}}),
            state("unsupported", "abc", true, 0, 0, true));
  EXPECT_EQ(call("find_next"), state("unsupported", "abc", true, 0, 0, true));
}

TEST_F(FindCommands, APageThatDoesNotAnswerIsUnavailableAndTheNextStatusSearchesAgain) {
  FakeEngine engine;
  engine.counts["abc"] = 4;
  engine.answering = false;
  page("https://a.example/", engine);

  give_up_soon();
  EXPECT_EQ(call("find_search", Json{{"query", "abc"}, {"caseSensitive", false}}),
            state("unavailable", "abc", false, 0, 0, true));
  engine.answering = true;
  wait_patiently();
  std::size_t asked = engine.requests.size();
  EXPECT_EQ(call("find_status"), state("supported", "abc", false, 4, 1, true));
  EXPECT_EQ(engine.requests.size(), asked + 1);
}

TEST_F(FindCommands, AnswersThePageCannotGiveAreUnavailable) {
  FakeEngine engine;
  BrowserTab tab = page("https://a.example/", engine);
  auto* view = shell.sim_content_view(tab.label);
  view->set_page_script_responder({});
  // The page without an engine, an engine that failed inside, a refused evaluation, a count that is
  // not a 32-bit integer, and something that is not an object.
  const std::vector<Result<Json>> answers = {
      Json(nullptr),
      Json{{"supported", false}, {"match_count", 0}, {"current_match", 0}},
      Result<Json>(error("the page refused")),
      Json{{"supported", true}, {"match_count", 4294967296LL}, {"current_match", 1}},
      Json("3 / 17"),
  };
  for (const auto& answer : answers) {
    view->set_evaluation_result(answer);
    EXPECT_EQ(call("find_search", Json{{"query", "abc"}, {"caseSensitive", false}}),
              state("unavailable", "abc", false, 0, 0, true));
  }
  // Members the native side does not know are ignored; a missing "supported" reads as false.
  view->set_evaluation_result(Json{{"supported", true}, {"match_count", 2}, {"current_match", 1}, {"extra", "x"}});
  EXPECT_EQ(call("find_next"), state("supported", "abc", false, 2, 1, true));
  view->set_evaluation_result(Json{{"match_count", 2}, {"current_match", 1}});
  EXPECT_EQ(call("find_next"), state("unavailable", "abc", false, 0, 0, true));
}

TEST_F(FindCommands, StatusAsksThePageOnlyWhenTheCountsBelongToAnotherTab) {
  FakeEngine first_engine;
  FakeEngine second_engine;
  first_engine.counts["abc"] = 2;
  second_engine.counts["abc"] = 5;
  BrowserTab first = page("https://a.example/", first_engine);
  BrowserTab second = page("https://b.example/", second_engine);
  ASSERT_TRUE(browser::activate_tab(parts(), first.id).ok());

  call("find_search", Json{{"query", "abc"}, {"caseSensitive", false}});
  std::size_t asked = first_engine.requests.size();
  EXPECT_EQ(call("find_status"), state("supported", "abc", false, 2, 1, true));
  EXPECT_EQ(first_engine.requests.size(), asked);

  ASSERT_TRUE(browser::activate_tab(parts(), second.id).ok());
  EXPECT_EQ(call("find_status"), state("supported", "abc", false, 5, 1, true));
  EXPECT_EQ(second_engine.requests.back(), (Json{{"op", "search"}, {"query", "abc"}, {"caseSensitive", false}}));

  // With the bar closed the page is never asked.
  call("find_close");
  ASSERT_TRUE(browser::activate_tab(parts(), first.id).ok());
  asked = first_engine.requests.size();
  EXPECT_EQ(call("find_status")["open"], false);
  EXPECT_EQ(first_engine.requests.size(), asked);
}

TEST_F(FindCommands, CloseClearsThePageAndKeepsTheCaseSetting) {
  FakeEngine engine;
  engine.counts["abc"] = 3;
  page("https://a.example/", engine);
  call("find_search", Json{{"query", "abc"}, {"caseSensitive", true}});

  EXPECT_EQ(call("find_close"), state("supported", "", true, 0, 0, false));
  EXPECT_EQ(engine.requests.back(), (Json{{"op", "clear"}}));
  // Stepping does not look at the bar: the page's engine still steps.
  engine.count = 3;
  EXPECT_EQ(call("find_next"), state("supported", "", true, 3, 2, false));
  EXPECT_EQ(engine.requests.back(), (Json{{"op", "next"}}));
}

TEST_F(FindCommands, ASlowOldAnswerNeverOverwritesANewerOne) {
  FakeEngine engine;
  engine.counts["a"] = 40;
  engine.counts["ab"] = 7;
  page("https://a.example/", engine);

  // The first search's answer is kept back until the second one has been taken in.
  engine.hold_next = true;
  auto slow = start("find_search", Json{{"query", "a"}, {"caseSensitive", false}});
  run_main_until([&] { return engine.held.has_value(); });
  auto fast = start("find_search", Json{{"query", "ab"}, {"caseSensitive", false}});
  run_main_until([&] { return fast->answered.load(); });
  EXPECT_EQ(fast->value, state("supported", "ab", false, 7, 1, true));
  (*engine.held)(Json{{"supported", true}, {"match_count", 40}, {"current_match", 1}});
  shell.settle();

  ASSERT_TRUE(slow->answered);
  EXPECT_EQ(slow->value, state("supported", "ab", false, 7, 1, true));
  EXPECT_EQ(call("find_status"), state("supported", "ab", false, 7, 1, true));
}

TEST_F(FindCommands, TheOutcomeKeptIsTheAnswerThePageGaveLastWhicheverCommandGoesFirst) {
  // Enter pressed as the typed text's search goes out: the two commands run on workers of their own,
  // either may reach the page first, and the main thread may take their jobs in either order (here
  // the newest first). Each operation reaches the page in the order it was numbered, so the outcome
  // kept as the newest is the page's last answer.
  FakeEngine engine;
  engine.counts["kumquat"] = 9;
  page("https://a.example/", engine);
  auto search = start("find_search", Json{{"query", "kumquat"}, {"caseSensitive", false}});
  auto step = start("find_next");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // both workers under way
  run_main_until([&] {
    shell.run_pending_main_jobs_newest_first();
    return search->answered.load() && step->answered.load();
  });
  std::vector<std::string> ops;
  for (const auto& request : engine.requests) ops.push_back(request["op"]);
  const bool search_first = ops == std::vector<std::string>{"search", "next"};
  ASSERT_TRUE(search_first || ops == (std::vector<std::string>{"next", "search"})) << ops.size();
  if (search_first) {
    EXPECT_EQ(step->value, state("supported", "kumquat", false, 9, 2, true));
    EXPECT_EQ(call("find_status"), state("supported", "kumquat", false, 9, 2, true));
  } else {
    EXPECT_EQ(search->value, state("supported", "kumquat", false, 9, 1, true));
    EXPECT_EQ(call("find_status"), state("supported", "kumquat", false, 9, 1, true));
  }
}

TEST_F(FindCommands, APageWorkingThroughQueuedStepsIsNeverGivenUp) {
  FakeEngine engine;
  engine.counts["abc"] = 9;
  page("https://a.example/", engine);
  call("find_search", Json{{"query", "abc"}, {"caseSensitive", false}});

  // Three steps sent at once; the page answers them one after another, each 400 ms after the one
  // before, so the last answer comes well after the 1 s wait since it was sent (and each one far
  // enough inside the wait since the one before, however busy the machine is).
  set_find_answer_wait_for_testing(std::chrono::seconds(1));
  engine.hold_all = true;
  std::vector<std::shared_ptr<Answer>> steps;
  for (int i = 0; i < 3; ++i) steps.push_back(start("find_previous"));
  run_main_until([&] { return engine.kept.size() == 3; });
  for (auto& [done, answer] : engine.kept) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    done(answer);
  }
  for (auto& step : steps) run_main_until([&] { return step->answered.load(); });
  // Each step is answered by the page, none given up.
  for (auto& step : steps) {
    EXPECT_EQ(step->value["support"], "supported");
    EXPECT_EQ(step->value["match_count"], 9);
  }
  Json status = call("find_status");
  EXPECT_EQ(status["support"], "supported");
  EXPECT_EQ(status["match_count"], 9);
}

TEST_F(FindCommands, AnAnswerAfterTheWaitClearsUnavailableAtOnceUnlessANewerOutcomeCame) {
  FakeEngine engine;
  engine.counts["abc"] = 5;
  page("https://a.example/", engine);
  call("find_search", Json{{"query", "abc"}, {"caseSensitive", false}});

  give_up_soon();
  engine.hold_all = true;
  EXPECT_EQ(call("find_next"), state("unavailable", "abc", false, 0, 0, true));
  ASSERT_EQ(engine.kept.size(), 1u);
  shell.clear_emitted_events();
  engine.kept[0].first(engine.kept[0].second);
  auto events = find_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "main");
  EXPECT_EQ(events[0].payload, state("supported", "abc", false, 5, 2, true));
  EXPECT_EQ(call("find_status"), state("supported", "abc", false, 5, 2, true));

  // Given up twice: the first step's late answer is older than the second step's outcome.
  engine.kept.clear();
  call("find_next");
  call("find_next");
  ASSERT_EQ(engine.kept.size(), 2u);
  shell.clear_emitted_events();
  engine.kept[0].first(engine.kept[0].second);
  EXPECT_TRUE(find_events().empty());
  engine.kept[1].first(engine.kept[1].second);
  ASSERT_EQ(find_events().size(), 1u);
  EXPECT_EQ(find_events()[0].payload, state("supported", "abc", false, 5, 4, true));
  engine.hold_all = false;
  EXPECT_EQ(call("find_status"), state("supported", "abc", false, 5, 4, true));
}

TEST_F(FindCommands, ALoadInAnyTabSearchesTheActiveTabAgainAndTellsThatWindowOnly) {
  FakeEngine active_engine;
  FakeEngine background_engine;
  FakeEngine other_engine;
  active_engine.counts["abc"] = 2;
  add_native_window("other");
  page("https://other.example/", other_engine, "other");
  BrowserTab background = page("https://b.example/", background_engine);
  BrowserTab active = page("https://a.example/", active_engine);
  ASSERT_TRUE(browser::activate_tab(parts(), active.id).ok());
  call("find_search", Json{{"query", "abc"}, {"caseSensitive", false}}, "other");
  call("find_search", Json{{"query", "abc"}, {"caseSensitive", false}});
  call("find_next");
  active_engine.counts["abc"] = 6;
  shell.clear_emitted_events();

  shell.sim_content_view(background.label)->simulate_load("https://b.example/next");
  shell.settle();
  auto events = find_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "main");
  EXPECT_EQ(events[0].payload, state("supported", "abc", false, 6, 1, true));
  EXPECT_EQ(active_engine.requests.back(), (Json{{"op", "search"}, {"query", "abc"}, {"caseSensitive", false}}));
  EXPECT_TRUE(background_engine.requests.empty());
}

TEST_F(FindCommands, ALoadWithAnEmptyQueryOrAClosedBarSendsNothing) {
  FakeEngine engine;
  engine.counts["abc"] = 2;
  BrowserTab tab = page("https://a.example/", engine);
  auto* view = shell.sim_content_view(tab.label);

  // Open with an empty query: the counts drop, nothing is searched or sent.
  call("find_open", Json{{"query", ""}});
  std::size_t asked = engine.requests.size();
  shell.clear_emitted_events();
  view->simulate_load("https://a.example/again");
  shell.settle();
  EXPECT_TRUE(find_events().empty());
  EXPECT_EQ(engine.requests.size(), asked);

  // Closed: nothing changes, the stored counts included.
  call("find_search", Json{{"query", "abc"}, {"caseSensitive", false}});
  call("find_close");
  engine.count = 2;
  EXPECT_EQ(call("find_next"), state("supported", "", false, 2, 2, false));
  asked = engine.requests.size();
  view->simulate_load("https://a.example/third");
  shell.settle();
  EXPECT_TRUE(find_events().empty());
  EXPECT_EQ(engine.requests.size(), asked);
  EXPECT_EQ(call("find_status"), state("supported", "", false, 2, 2, false));
}

TEST_F(FindCommands, SearchNeedsBothArguments) {
  for (const Json& payload :
       {Json{{"query", "abc"}}, Json{{"caseSensitive", false}}, Json{{"query", 5}, {"caseSensitive", false}}}) {
    auto answer = start("find_search", payload);
    shell.settle();
    ASSERT_TRUE(answer->answered);
    EXPECT_FALSE(answer->ok) << payload;
  }
  EXPECT_EQ(call("find_status"), state("unsupported", "", false, 0, 0, false));
}

TEST(FindRequests, TheCallScriptCarriesTheTokenAndEveryCharacterOfTheQuery) {
  const std::string& token = find_token();
  ASSERT_EQ(token.size(), 48u);
  EXPECT_EQ(token.rfind("__quorvane_find_", 0), 0u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef", 16), std::string::npos);
  EXPECT_EQ(find_token(), token);

  const std::string query = "a\u2028b\u2029\"c\\";
  std::string script = find_call_script(FindOp::search(query, true));
  EXPECT_EQ(script.find("\u2028"), std::string::npos);
  EXPECT_EQ(script.find("\u2029"), std::string::npos);
  EXPECT_NE(script.find("window[\"" + token + "\"]"), std::string::npos);
  std::size_t from = script.find("e.run(") + 6;
  auto request = parse_json_strict(script.substr(from, script.rfind("):null;") - from));
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(*request, (Json{{"op", "search"}, {"query", query}, {"caseSensitive", true}}));

  EXPECT_EQ(write_find_op(FindOp::previous()), R"({"op":"previous"})");
  EXPECT_EQ(json_quote("\xff"), "\"\"");
  // Every tab's find script holds the quoted token in place of its mark, and its drawing part in place
  // of that one's.
  EXPECT_EQ(find_script_text().find("__TOKEN__"), std::string::npos);
  EXPECT_NE(find_script_text().find("var TOKEN = \"" + token + "\";"), std::string::npos);
  EXPECT_EQ(find_script_text().find("__FIND_VIEW__"), std::string::npos);
  EXPECT_NE(find_script_text().find("function bringIntoView("), std::string::npos);
}

}  // namespace
}  // namespace qv::page
