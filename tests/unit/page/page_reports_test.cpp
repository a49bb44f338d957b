// What pages report through the content script, and what becomes of it: the tab's address (which
// follows the engine), icon and field list, and links to open in a new tab.
#include "page/page_reports.h"

#include <gtest/gtest.h>

#include "browser/tabs_fixture.h"
#include "store/history.h"

namespace qv::page {
namespace {

using browser::AutofillField;
using browser::BrowserTab;

// Posts messages through the sim view as a page's content script would, then reads the tab record
// and the emitted events.
class PageReportsTest : public browser::testing::TabsTest {
 protected:
  // Finishes the first load and clears its events, so that counts in the tests start at zero, and
  // returns the tab as it is after the load.
  BrowserTab loaded(const std::string& url) {
    BrowserTab opened = open(url);
    shell.sim_content_view(opened.label)->complete_navigation("Page");
    shell.settle();
    shell.clear_emitted_events();
    return tab(opened.id);
  }
  // Settles after each message, so its effect is in place on return. A test that needs several
  // messages waiting at once has to call the view directly.
  void post(const BrowserTab& tab, const std::string& message) {
    shell.sim_content_view(tab.label)->simulate_page_message(message);
    shell.settle();
  }
  // The value is always text. A field list is therefore JSON inside a JSON string, which dump()
  // escapes.
  static std::string report(const std::string& kind, const std::string& value) {
    return Json{{"kind", kind}, {"value", value}}.dump();
  }
  static std::string fields_json(std::size_t count, const std::string& kind = "email") {
    Json list = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
      list.push_back(Json{{"kind", kind}, {"type", "email"}, {"name", "f" + std::to_string(i)}});
    }
    return list.dump();
  }
};

// A report is either an object with text `kind` and `value`, in any order and with extra keys
// allowed, or a list of exactly two texts. A repeated key, a value of another type or text after
// the end makes the whole message unreadable.
TEST(PageReport, OnlyATextKindAndTextValueMakeAReport) {
  struct Case {
    const char* message;
    std::optional<PageReport> read;
  };
  const Case cases[] = {
      {R"({"kind":"icon","value":"https://a.example/i.png"})", PageReport{"icon", "https://a.example/i.png"}},
      {R"({"value":"v","extra":1,"kind":"url"})", PageReport{"url", "v"}},
      {R"(["link-open","https://a.example/"])", PageReport{"link-open", "https://a.example/"}},
      {R"(  {"kind":"x","value":""}  )", PageReport{"x", ""}},
      {R"({"kind":"icon","kind":"url","value":"v"})", std::nullopt},
      {R"({"kind":"icon","value":{"href":"v"}})", std::nullopt},
      {R"({"kind":"icon"})", std::nullopt},
      {R"(["url","v","w"])", std::nullopt},
      {R"({"kind":"url","value":"v"} x)", std::nullopt},
      {R"("url")", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_page_report(c.message), c.read) << c.message;
  // Reading and applying are separate steps: "x" above is read without complaint, but only these
  // four kinds, in lower case, are acted upon.
  for (const char* kind : {"url", "icon", "autofill", "link-open"}) EXPECT_TRUE(is_applied_report_kind(kind));
  for (const char* kind : {"URL", "title", ""}) EXPECT_FALSE(is_applied_report_kind(kind));
}

TEST(PageReport, AFieldListKeepsSixtyFourAcceptedFieldsCutToSize) {
  Json seventy = Json::array();
  seventy.push_back(Json{{"kind", "Email"}, {"type", "email"}, {"name", "capital"}});
  seventy.push_back(Json{{"kind", "email"}, {"type", std::string(40, 't')}, {"name", std::string(200, 'n')}});
  // Adds 69 fields named "1" to "69", which makes 71 with the two above, more than the list may
  // keep.
  for (int i = 1; i < 70; ++i) seventy.push_back(Json{{"kind", "name"}, {"type", "text"}, {"name", std::to_string(i)}});
  auto kept = read_autofill_fields(seventy.dump());
  ASSERT_EQ(kept.size(), 64u);
  // The field of kind "Email" is left out and takes no place, so the long one moves to index 0,
  // its type cut from 40 to 32 characters and its name from 200 to 120. The numbered ones follow,
  // which puts "63" at index 63.
  EXPECT_EQ(kept[0], (AutofillField{"email", std::string(32, 't'), std::string(120, 'n')}));
  EXPECT_EQ(kept[63].name, "63");

  // One field with a missing or non-text name empties the whole list, unlike the "Email" field
  // above, which is merely skipped.
  for (const char* broken : {"not json", "{}", R"([{"kind":"email","type":"email"}])",
                             R"([{"kind":"email","type":"email","name":3}])", R"([] [])"}) {
    EXPECT_TRUE(read_autofill_fields(broken).empty()) << broken;
  }
  // A lower-case kind need not be a known one, an empty name is allowed, and further keys are
  // ignored.
  EXPECT_EQ(read_autofill_fields(R"([{"kind":"unknown","type":"x","name":"","more":1}])"),
            (std::vector<AutofillField>{{"unknown", "x", ""}}));
}

// A page can report any address it likes, so its report must not decide what the tab shows. Only
// the engine's notice moves the address, and the event count stays at the one it caused.
TEST_F(PageReportsTest, TheTabsAddressFollowsTheEngineNeverThePage) {
  BrowserTab page = loaded("https://a.example/p");
  auto* view = shell.sim_content_view(page.label);

  // A fragment change: the engine's notice changes the address once; the page's report adds nothing.
  view->simulate_address_change("https://a.example/p#part");
  shell.settle();
  EXPECT_EQ(tab(page.id).url, "https://a.example/p#part");
  std::size_t after_engine = tabs_changed_count();
  EXPECT_EQ(after_engine, 1u);
  post(page, report("url", "https://a.example/p#part"));
  post(page, report("url", "https://a.example/p#part"));
  EXPECT_EQ(tabs_changed_count(), after_engine);

  // What the engine does not show is ignored, however it is written.
  for (const char* forged : {"https://bank.example/", "ABOUT:BLANK", "about:blank", "ftp://a.example/",
                             "mailto:a@example.com", "/relative", "https://a.example/p#other"}) {
    post(page, report("url", forged));
    EXPECT_EQ(tab(page.id).url, "https://a.example/p#part") << forged;
  }
  EXPECT_EQ(tabs_changed_count(), after_engine);
}

TEST_F(PageReportsTest, IconsAndFieldListsChangeTheTabOnlyWhenTheyChange) {
  BrowserTab page = loaded("https://a.example/");
  post(page, report("icon", "   "));
  EXPECT_EQ(tab(page.id).favicon, std::nullopt);
  post(page, report("icon", "not an address"));
  EXPECT_EQ(tab(page.id).favicon, "not an address");

  shell.clear_emitted_events();
  post(page, report("autofill", fields_json(70)));
  // The list is cut to 64 before it is compared with the stored one. That is why the same 70
  // fields sent again count as unchanged and send no event.
  EXPECT_EQ(tab(page.id).autofill.size(), 64u);
  EXPECT_EQ(tabs_changed_count(), 1u);
  post(page, report("autofill", fields_json(70)));
  EXPECT_EQ(tabs_changed_count(), 1u);
  // An unreadable list is treated as an empty one: it clears the fields the tab had, and that is a
  // change, so the count goes from 1 to 2.
  post(page, report("autofill", "not json"));
  EXPECT_TRUE(tab(page.id).autofill.empty());
  EXPECT_EQ(tabs_changed_count(), 2u);

  // Reports of other kinds, and reports of a tab that no longer exists, change nothing.
  post(page, report("title", "x"));
  // Calls the handler directly, because a tab that does not exist has no view to post through. The
  // window "main" does exist, so it is the tab lookup that has to stop the report.
  handle_page_report(TabHookContext{&shell, &state, &store(), nullptr, "main", "tab-404"},
                     PageReport{"autofill", fields_json(2)}, "");
  handle_page_report(TabHookContext{&shell, &state, &store(), nullptr, "main", "tab-404"},
                     PageReport{"icon", "https://a.example/i"}, "");
  shell.settle();
  EXPECT_EQ(tabs_changed_count(), 2u);
}

TEST_F(PageReportsTest, ReportsOfATabAreAppliedInTheOrderTheyArrived) {
  BrowserTab page = loaded("https://a.example/");
  auto* view = shell.sim_content_view(page.label);
  // The messages go straight to the view, without post(), so they are all waiting when settle()
  // runs. Applied in order, the last icon (49) and the last field list (one field) win.
  for (int i = 0; i < 50; ++i) view->simulate_page_message(report("icon", "https://a.example/" + std::to_string(i)));
  view->simulate_page_message(report("autofill", fields_json(3)));
  view->simulate_page_message(report("autofill", fields_json(1)));
  shell.settle();
  EXPECT_EQ(tab(page.id).favicon, "https://a.example/49");
  EXPECT_EQ(tab(page.id).autofill.size(), 1u);
}

TEST_F(PageReportsTest, ALinkToOpenReachesTheChromeWithTheTabsNewestVisit) {
  BrowserTab page = loaded("https://a.example/");
  // The visit recorded by loaded(); the request for a new tab has to carry its id so that the next
  // visit can be linked to this one.
  auto visit = store::latest_visit_of_tab(store(), page.label);
  ASSERT_TRUE(visit);
  post(page, report("link-open", "HTTPS://B.example/x"));
  post(page, report("link-open", "javascript:alert(1)"));
  std::vector<Json> sent;
  for (const auto& event : shell.emitted_events()) {
    if (event.event == "popup-requested") {
      EXPECT_EQ(event.target, "main");
      sent.push_back(event.payload);
    }
  }
  // Comparing the whole list checks the payload and, at the same time, that the refused link sent
  // nothing.
  EXPECT_EQ(sent, (std::vector<Json>{Json{{"url", "https://b.example/x"}, {"predecessorVisitId", *visit}}}));
}

}  // namespace
}  // namespace qv::page
