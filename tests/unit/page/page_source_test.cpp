// Capturing the live page as the saved-page document, and the view-source tabs that hold it.
#include "page/page_source.h"

#include <gtest/gtest.h>

#include <string_view>

#include "app/dispatcher.h"
#include "browser/tab_commands.h"
#include "browser/tabs_fixture.h"
#include "support/command_calls.h"

namespace qv::page {
namespace {

using Done = std::function<void(Result<Json>)>;

// The script's answer for a document: the JSON text of {html, title}, as a string.
Json answer_for(const std::string& html, const std::string& title) {
  // The object is dumped to text and that text becomes a JSON string, so the reader has to parse
  // twice: the answer is a string, and the string holds the object. A bare object, as in the "not
  // a string" case below, counts as no answer.
  return Json(Json{{"html", html}, {"title", title}}.dump());
}

TEST(PageCapture, ReadsTheAnswerIntoTheSavedPageDocument) {
  // This stops inside the title comment, so each expected document goes on with the title, then "
  // -->\n", then the html. An empty title leaves two spaces before the arrow.
  const std::string header = "<!DOCTYPE html>\n<!-- Saved by Quorvane from the live page. -->\n<!-- Title: ";
  struct Case {
    const char* name;
    Json answer;
    std::string expected;  // the document, or the failure
    bool ok;
  };
  // The limit is inclusive: 4 MiB, 4,194,304 bytes, is saved whole, and one more "a" turns the
  // same page into a failure.
  std::string at_limit(kMaxPageSourceBytes, 'a');
  std::string wide;
  // Counted as characters, 1,500,000 would be well under the limit; only a count of bytes refuses
  // it. The message gives whole megabytes: 4,500,000 / 1,048,576 is about 4.3 and reads "4 MB".
  for (int i = 0; i < 1'500'000; ++i) wide += "\u20AC";  // three bytes each: 4,500,000 bytes
  // The white space case is also over the size limit, yet expects the "nothing to save" text, so
  // blankness wins over size. It ends in U+3000, so blank means more than ASCII spaces. The
  // accepted cases show that html which is not blank keeps its outer white space.
  const Case cases[] = {
      {"plain", answer_for("<html><body>x</body></html>", "T"), header + "T -->\n<html><body>x</body></html>", true},
      {"html kept untrimmed and unescaped", answer_for(" <html>--</html>\n", ""), header + " -->\n <html>--</html>\n",
       true},
      {"exactly 4 MiB", answer_for(at_limit, ""), header + " -->\n" + at_limit, true},
      {"one byte more", answer_for(at_limit + "a", ""), "this page is too large to save (4 MB of source)", false},
      {"5 MiB", answer_for(std::string(5 * 1024 * 1024, 'a'), ""), "this page is too large to save (5 MB of source)",
       false},
      {"three-byte characters count as bytes", answer_for(wide, ""), "this page is too large to save (4 MB of source)",
       false},
      {"white space only", answer_for(std::string(kMaxPageSourceBytes + 10, ' ') + "\u3000", "t"),
       "there is nothing on this page to save", false},
      {"empty", answer_for("", "t"), "there is nothing on this page to save", false},
      {"no root element", Json(nullptr), "the page did not answer", false},
      {"not a string", Json{{"html", "x"}, {"title", "t"}}, "the page did not answer", false},
      {"not an object inside", Json("[1]"), "the page did not answer", false},
      {"title missing", Json(R"({"html":"x"})"), "the page did not answer", false},
      {"title not text", Json(R"({"html":"x","title":3})"), "the page did not answer", false},
      {"extra members ignored", Json(R"( {"html":"x","title":"t","more":1} )"), header + "t -->\nx", true},
  };
  for (const auto& c : cases) {
    auto read = read_page_capture(c.answer);
    // This has to be an ASSERT: the next line reads either the value or the error according to
    // `c.ok`, and would read the wrong one if the outcome differed.
    ASSERT_EQ(read.ok(), c.ok) << c.name;
    EXPECT_EQ(c.ok ? *read : read.error(), c.expected) << c.name;
  }
}

// The title is written inside an HTML comment, which a "-->" in it would end early. Hyphen pairs
// and angle brackets become entities; quotes have no meaning there and stay.
TEST(PageCapture, TitleEscapingKeepsTheCommentClosed) {
  // An entity already in the title is escaped again, so it reads back as the page wrote it. The
  // ampersand has to be handled before the other characters, or the "&" of a fresh "&lt;" would
  // itself turn into "&amp;".
  EXPECT_EQ(escape_title("a&amp;b"), "a&amp;amp;b");
  EXPECT_EQ(escape_title("<img src=x onerror=alert(1)>"), "&lt;img src=x onerror=alert(1)&gt;");
  EXPECT_EQ(escape_title("a--b"), "a&#45;&#45;b");
  // Pairs are taken from the left without overlap: the first two hyphens are replaced and the
  // third stays, since it no longer has a hyphen beside it.
  EXPECT_EQ(escape_title("a---b"), "a&#45;&#45;-b");
  EXPECT_EQ(escape_title("-->\"'"), "&#45;&#45;&gt;\"'");
}

// Size and line count are pinned, so an edit to the script has to be made here too. Eleven
// newlines make twelve lines because the last one has no newline after it.
TEST(PageCapture, TheScriptIsTheTwelveLines) {
  EXPECT_EQ(kCaptureScript.size(), 243u);
  EXPECT_EQ(std::count(kCaptureScript.begin(), kCaptureScript.end(), '\n'), 11);
}

using Answer = qv::testing::CommandAnswer;

// Runs commands through the dispatcher against simulated pages. The answer wait is set by a free
// function and not held by the fixture, so SetUp sets it for each test and TearDown sets it back
// to zero.
class ViewSource : public browser::testing::TabsTest {
 protected:
  // Long enough for a page that answers, however busy the machine is; a silent page is given up on
  // sooner.
  static constexpr std::chrono::milliseconds kAnswerWait{10000};
  static constexpr std::chrono::milliseconds kSilentPageWait{100};
  void SetUp() override {
    TabsTest::SetUp();
    set_page_answer_wait_for_testing(kAnswerWait);
  }
  void TearDown() override {
    TabsTest::TearDown();
    set_page_answer_wait_for_testing(std::chrono::milliseconds(0));
  }

  // A web tab whose page answers the capture with `answer` (none: it never answers).
  browser::BrowserTab page(const std::string& address, std::optional<Json> answer) {
    browser::BrowserTab tab = open(address);
    // The responder is matched on the exact capture script, so any other script run in the tab
    // gets no reply. Without an `answer`, `done` is never called and the capture ends only when
    // its wait runs out.
    shell.sim_content_view(tab.label)->set_page_script_responder([answer](const std::string& script, Done done) {
      if (script == kCaptureScript && answer) done(*answer);
    });
    return tab;
  }

  Answer& call(const std::string& name, Json payload = Json::object()) {
    // Each answer has its own heap allocation, so the reference returned here and the pointer in
    // the callback stay good when a later call makes the vector grow. The first test below holds
    // two such references at once.
    answers.push_back(std::make_unique<Answer>());
    Answer* answer = answers.back().get();
    app::handle_command_call(shell, qv::testing::placed_parts(shell),
                             platform::CommandRequest{name, std::move(payload), false, "main"},
                             [answer](bool ok, Json value) {
                               answer->ok = ok;
                               answer->value = std::move(value);
                               answer->answered = true;
                             });
    // The callback may run after handle_command_call returns, so the shell is settled before the
    // answer is checked.
    shell.settle();
    EXPECT_TRUE(answer->answered) << name;
    return *answer;
  }

  std::vector<std::unique_ptr<Answer>> answers;
};

TEST_F(ViewSource, OpensATabWhoseSourceIsHeldBeforeTheChromeHearsOfIt) {
  page("https://page.test/a", answer_for("<html><head><title>T</title></head></html>", "T"));
  // When "tabs-changed" goes out for the new tab, its source is already held.
  std::optional<Json> held_at_announce;
  // The observer reads the source at the moment of the event. Reading it after the command had
  // answered would not show whether the source was stored before or after the announcement.
  shell.add_event_observer([&](const platform::EmittedEvent& event) {
    if (event.event != "tabs-changed" || held_at_announce) return;
    auto ids = strip_ids();
    // Two ids mean the opened page plus its view-source tab, which is last in the strip. The first
    // such event is kept and later ones are ignored.
    if (ids.size() == 2) held_at_announce = view_source_for(state, ids[1]);
  });
  auto& answer = call("view_source");
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value["url"], "quorvane//viewsource");
  std::string id = answer.value["id"];
  EXPECT_EQ(active_tab(), id);

  Json entry = call("view_source_for", Json{{"tabId", id}}).value;
  Json expected = Json::object();
  expected["source"] =
      "<!DOCTYPE html>\n<!-- Saved by Quorvane from the live page. -->\n<!-- Title: T -->\n"
      "<html><head><title>T</title></head></html>";
  expected["from"] = "https://page.test/a";
  EXPECT_EQ(entry.dump(), expected.dump());
  ASSERT_TRUE(held_at_announce.has_value());
  EXPECT_EQ(*held_at_announce, entry);

  // Asked again from the view-source tab itself: an internal page has no document.
  auto& again = call("view_source");
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.value, "this page has no document");
  // The refused request added no tab: the strip still has the page and its one view-source tab.
  EXPECT_EQ(strip_ids().size(), 2u);

  // Closing the tab lets its source go.
  call("close_tab", Json{{"tabId", id}});
  // A tab without a held source answers null, so a closed tab looks the same as one that never had
  // a source.
  EXPECT_EQ(call("view_source_for", Json{{"tabId", id}}).value, Json(nullptr));
}

TEST_F(ViewSource, FailuresOpenNothing) {
  struct Case {
    const char* name;
    // No value means a page that stays silent, while Json(nullptr) is a page that answers with
    // null. Both give the same text, but the first gets there only by waiting.
    std::optional<Json> answer;
    const char* expected;
  };
  const Case cases[] = {
      {"silent page", std::nullopt, "the page did not answer"},
      {"no root element", Json(nullptr), "the page did not answer"},
      {"too large", answer_for(std::string(kMaxPageSourceBytes + 1, 'a'), ""),
       "this page is too large to save (4 MB of source)"},
  };
  for (const auto& c : cases) {
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer, reading 4 MB of answer takes longer than the page's whole wait; the
    // plain build judges the size rule.
    if (std::string_view(c.name) == "too large") continue;
#endif
    // The silent page uses up its whole wait, so it gets 100 ms; with the long wait this one case
    // would take ten seconds.
    set_page_answer_wait_for_testing(c.answer ? kAnswerWait : kSilentPageWait);
    auto tab = page("https://page.test/", c.answer);
    auto& answer = call("view_source");
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_EQ(answer.value, c.expected) << c.name;
    // Tabs pile up over the cases, so the check is that the page just opened is still last, not
    // that the strip has a fixed length.
    EXPECT_EQ(strip_ids().back(), tab.id) << c.name;
  }
  EXPECT_EQ(call("view_source_for", Json{{"tabId", "tab-77"}}).value, Json(nullptr));
}

TEST_F(ViewSource, DevtoolsAndPrintActOnTheTabsPage) {
  auto web = open("https://page.test/");
  auto internal = open("quorvane//history");
  EXPECT_TRUE(call("toggle_devtools", Json{{"tabId", web.id}}).ok);
  EXPECT_TRUE(shell.sim_content_view(web.label)->inspector_open());
  EXPECT_TRUE(call("toggle_devtools", Json{{"tabId", web.id}}).ok);
  EXPECT_FALSE(shell.sim_content_view(web.label)->inspector_open());
  EXPECT_TRUE(call("print_tab", Json{{"tabId", web.id}}).ok);
  EXPECT_EQ(shell.sim_content_view(web.label)->operations().back(), "print");
  // The shell's own failure text comes back unchanged as the command's answer.
  shell.sim_content_view(web.label)->fail_next_print("no printer");
  EXPECT_EQ(call("print_tab", Json{{"tabId", web.id}}).value, "no printer");

  // A known internal tab is refused in words that fit the command, while an unknown id gives the
  // same text for both commands.
  const std::tuple<const char*, std::string, const char*> failures[] = {
      {"toggle_devtools", internal.id, "this page has nothing to inspect"},
      {"print_tab", internal.id, "this page cannot be printed"},
      {"toggle_devtools", "tab-99", "unknown tab id: tab-99"},
      {"print_tab", "tab-99", "unknown tab id: tab-99"},
  };
  for (const auto& [command, tab, text] : failures) {
    auto& answer = call(command, Json{{"tabId", tab}});
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_EQ(answer.value, text) << command;
  }
}

}  // namespace
}  // namespace qv::page
