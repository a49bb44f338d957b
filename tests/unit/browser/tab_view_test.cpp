/*
 * Checks how a tab record turns into the JSON sent to a window, and how the PDF flag is decided.
 * The plain tests build a record by hand, pass it through tab_view_of and tab_view_json and
 * compare the compact text, while a parameterised suite runs tab_is_pdf over pairs of address and
 * title. The tests on the browser fixture put records into the shared window state and read them
 * back through a snapshot, a tabs-changed event or get_tabs. Those that look at events clear the
 * shell's list just before emitting, so that their count covers that one call.
 */
#include "browser/tab_view.h"

#include <gtest/gtest.h>

#include "browser_fixture.h"
#include "support/case_names.h"
#include "support/listening_chrome.h"

namespace qv::browser {
namespace {

using testing::BrowserTest;
using testing::web_tab;

// The comparison is on text rather than parsed values, so a member that is renamed, left out or
// moved fails here. Unset optionals must appear as null, and an empty autofill list as [].
TEST(TabViewJson, WritesEveryMemberInOrderWithNullsForUnsetValues) {
  // C3 A9 is é in UTF-8, and the expected text holds it unescaped, while the quotes gain a
  // backslash. The space after \xA9 also ends the hex escape, which would swallow a following hex
  // digit.
  BrowserTab tab = web_tab("tab-7", "https://example.com/a?b=\"c\"", "Caf\xC3\xA9 \"quoted\"");
  tab.active = true;
  tab.loading = true;
  tab.pending = true;
  EXPECT_EQ(to_compact_text(tab_view_json(tab_view_of(tab))),
            R"({"id":"tab-7","label":"tab-7","title":"Café \"quoted\"","url":"https://example.com/a?b=\"c\"",)"
            R"("active":true,"loading":true,"target":{"kind":"web","url":"https://example.com/a?b=\"c\""},)"
            R"("favicon":null,"pdf":false,"pinned":false,"audio":false,"muted":false,"autofill":[],)"
            R"("group_id":null,"group_name":null,"group_color":null,"group_collapsed":false,"pending":true})");
}

TEST(TabViewJson, WritesSetOptionalsAutofillAndAFailedTarget) {
  BrowserTab tab = web_tab("tab-2", "https://down.example/", "Could not load");
  // Replaces the web target that the helper set; the tab's own url stays a separate member, so the
  // address is written twice.
  tab.target = FailedTarget{"https://down.example/", LoadFailure::Offline};
  tab.favicon = "https://down.example/favicon.ico";
  tab.pinned = true;
  tab.audio = true;
  tab.muted = true;
  // The third value of each entry is written as its name: login, then pw.
  tab.autofill = {AutofillField{"email", "email", "login"}, AutofillField{"password", "password", "pw"}};
  tab.group_id = "g1";
  tab.group_name = "Work";
  tab.group_color = "blue";
  tab.group_collapsed = true;
  EXPECT_EQ(
      to_compact_text(tab_view_json(tab_view_of(tab))),
      R"({"id":"tab-2","label":"tab-2","title":"Could not load","url":"https://down.example/",)"
      R"("active":false,"loading":false,"target":{"kind":"failed","url":"https://down.example/","reason":"offline"},)"
      R"("favicon":"https://down.example/favicon.ico","pdf":false,"pinned":true,"audio":true,"muted":true,)"
      R"("autofill":[{"kind":"email","type":"email","name":"login"},{"kind":"password","type":"password","name":"pw"}],)"
      R"("group_id":"g1","group_name":"Work","group_color":"blue","group_collapsed":true,"pending":false})");
}

// Routes and reasons are written in lower case with no separator, as ViewSource becomes
// viewsource, but an unknown route keeps its own text.
TEST(TabViewJson, WritesInternalAndNotFoundTargets) {
  EXPECT_EQ(to_compact_text(tab_target_json(InternalTarget{InternalRoute::ViewSource})),
            R"({"kind":"internal","route":"viewsource"})");
  EXPECT_EQ(to_compact_text(tab_target_json(NotFoundTarget{"foo"})), R"({"kind":"notfound","route":"foo"})");
  EXPECT_EQ(to_compact_text(tab_target_json(FailedTarget{"https://x/", LoadFailure::ServerError})),
            R"({"kind":"failed","url":"https://x/","reason":"servererror"})");
  EXPECT_EQ(to_compact_text(tab_views_json({})), "[]");
}

struct PdfCase {
  const char* url;
  const char* title;
  bool pdf;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of PdfCase.
// The std::string copies make it print quoted contents; a bare char pointer would print its
// address too, which can differ between runs.
void PrintTo(const PdfCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.url)) << " titled " << ::testing::PrintToString(std::string(c.title));
}

class PdfRule : public ::testing::TestWithParam<PdfCase> {};

// The brackets in the message make an empty string or trailing spaces visible.
TEST_P(PdfRule, DecidesFromAddressThenTitle) {
  EXPECT_EQ(tab_is_pdf(GetParam().url, GetParam().title), GetParam().pdf)
      << "url [" << GetParam().url << "] title [" << GetParam().title << "]";
}

// A query or fragment does not hide the suffix: x.pdf?page=2 counts as x.pdf. A slash after it
// does, letter case and trailing spaces do not matter, and the dot is required.
INSTANTIATE_TEST_SUITE_P(Cases, PdfRule,
                         ::testing::Values(PdfCase{"https://a.example/doc.pdf", "doc", true},
                                           PdfCase{"https://a.example/DOC.PDF", "doc", true},
                                           PdfCase{"https://a.example/x.pdf?page=2", "x", true},
                                           PdfCase{"https://a.example/x.pdf#p3", "x", true},
                                           PdfCase{"https://a.example/x.pdf/", "x", false},
                                           PdfCase{"https://a.example/x.pdf  ", "x", true},
                                           // The title names the document when the address does not.
                                           PdfCase{"https://viewer.example/open?id=4", "Report.pdf", true},
                                           PdfCase{"https://a.example/", "annual report", false},
                                           // An address starting with ? or # is no PDF, whatever follows.
                                           PdfCase{"?x.pdf", "", false}, PdfCase{"#a.pdf", "", false},
                                           PdfCase{"", "", false}, PdfCase{".pdf", "", true}, PdfCase{"pdf", "", false},
                                           // Internal addresses never, even with a PDF title.
                                           PdfCase{"quorvane//viewsource", "manual.pdf", false},
                                           PdfCase{"QUORVANE:downloads", "x.pdf", false}),
                         qv::testing::CaseNameFromPrint{});

TEST_F(BrowserTest, SnapshotWorksOutThePdfFlagAgain) {
  BrowserTab tab = web_tab("tab-1", "https://a.example/", "a");
  put_tabs("main", {tab});
  // Writes to the record directly, so nothing between the change and the snapshot can refresh the
  // flag. The title "a" has no suffix, so only the new address can make it true.
  state.windows.with([](std::vector<BrowserWindow>& windows) {
    auto& changed = window_record(windows, "main").tabs.front();
    changed.url = "https://a.example/b.pdf";  // a later address change that left the flag behind
    changed.pdf = false;
  });
  auto views = snapshot_window_tabs(state, "main");
  ASSERT_EQ(views.size(), 1u);
  EXPECT_TRUE(views[0].pdf);
}

TEST_F(BrowserTest, TabsChangedGoesToTheTabsWindowInStripOrder) {
  put_tabs("main", {web_tab("tab-1", "https://a.example/"), web_tab("tab-2", "https://b.example/")});
  // A second window with a tab of its own shows that neither its strip nor an event for it gets
  // mixed in.
  put_tabs("window-3", {web_tab("tab-3", "https://c.example/")});
  shell.clear_emitted_events();

  emit_tabs_changed(shell, state, "main");

  auto events = shell.emitted_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "main");
  EXPECT_EQ(events[0].event, "tabs-changed");
  ASSERT_EQ(events[0].payload.size(), 2u);
  EXPECT_EQ(events[0].payload[0]["id"], "tab-1");
  EXPECT_EQ(events[0].payload[1]["id"], "tab-2");
  // Asking for the tabs and listening for the event must give the same JSON.
  EXPECT_EQ(get_tabs(state, "main"), events[0].payload);
}

TEST_F(BrowserTest, WindowWithoutRecordGetsOneAndAnEmptyStrip) {
  qv::testing::open_listening_chrome(shell, {.label = "window-9"});
  shell.clear_emitted_events();
  emit_tabs_changed(shell, state, "window-9");
  auto events = shell.emitted_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(to_compact_text(events[0].payload), "[]");
  // This test opens no window-8, so its record can only come from this call: get_tabs adds one for
  // a label it does not find.
  EXPECT_EQ(to_compact_text(get_tabs(state, "window-8")), "[]");
  auto labels = state.windows.with([](std::vector<BrowserWindow>& windows) {
    std::vector<std::string> window_labels;
    for (const auto& window : windows) window_labels.push_back(window.label);
    return window_labels;
  });
  // Records stand in the order they were added, and main has none because nothing here asked for
  // its tabs.
  EXPECT_EQ(labels, (std::vector<std::string>{"window-9", "window-8"}));
}

}  // namespace
}  // namespace qv::browser
