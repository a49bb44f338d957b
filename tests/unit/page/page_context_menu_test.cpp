// The page menu: which items a right-click gives, the selection labels, and the popup with its context.
#include "page/page_context_menu.h"

#include <gtest/gtest.h>

#include "browser/tabs_fixture.h"

namespace qv::page {
namespace {

using browser::PageContextRequest;

// Flattens a menu to its labels, with each separator written as "--", so that one vector
// comparison checks the texts, their order and the places of the separators together.
std::vector<std::string> labels(const std::vector<platform::MenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.is_separator() ? "--" : item.label);
  return out;
}

// The part that stays the same in every expected menu of the table below. It has no leading
// separator, so a section put in front of it has to bring its own trailing "--".
const std::vector<std::string> kPageSection = {
    "Back", "Forward",     "Reload",       "--", "View page source", "Save page as\u2026", "Copy page address",
    "--",   "Print\u2026", "Open DevTools"};

// Takes its argument by value, so the caller's list is left as it was; `link_section` is used
// again after being passed through here.
std::vector<std::string> with_page_section(std::vector<std::string> first) {
  first.insert(first.end(), kPageSection.begin(), kPageSection.end());
  return first;
}

TEST(PageMenuItems, SectionsFollowTheLinkAndTheSelection) {
  struct Case {
    const char* name;
    std::optional<std::string> link;
    std::optional<std::string> text;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> link_section = {"Open link in new tab", "Open link in new window", "Copy link address",
                                                 "--"};
  // "two words" gets Copy and Search only, because its inner space rules it out as an address;
  // "example.com" passes looks_like_address() and gains the third item that opens it.
  std::vector<Case> cases = {
      {"empty space", std::nullopt, std::nullopt, kPageSection},
      {"link", "https://a.test/x", std::nullopt, with_page_section(link_section)},
      {"plain selection", std::nullopt, "two words",
       with_page_section({"Copy", "Search for \u201Ctwo words\u201D", "--"})},
      {"address selection", std::nullopt, "example.com",
       with_page_section({"Copy",
                          "Search for \u201C"
                          "example.com\u201D",
                          "Open \u201C"
                          "example.com\u201D in a new tab",
                          "--"})},
  };
  // With both a link and a selection, the link section comes first and each section keeps its own
  // separator. "word" has no dot, so there is no open item for the selection.
  std::vector<std::string> both = link_section;
  both.insert(both.end(), {"Copy", "Search for \u201Cword\u201D", "--"});
  cases.push_back({"link and selection", "https://a.test/", "word", with_page_section(both)});
  for (const auto& c : cases) {
    auto items = page_menu_items(PageContextRequest{"main", "tab-1", c.link, c.text});
    EXPECT_EQ(labels(items), c.expected) << c.name;
  }
}

TEST(PageMenuItems, IdentifiersAreTheMenuEventNames) {
  // The request has a link and a selection that reads as an address ("a.test"), so no optional
  // item is missing and one comparison covers the full set. The empty strings are the separators,
  // which have no identifier.
  auto items = page_menu_items(PageContextRequest{"main", "tab-1", "https://a.test/", "a.test"});
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"ctx-open-link-tab", "ctx-open-link-window", "ctx-copy-link", "", "ctx-copy",
                                           "ctx-search", "ctx-open-selection", "", "ctx-back", "ctx-forward",
                                           "ctx-reload", "", "ctx-view-source", "ctx-save-page", "ctx-copy-page-url",
                                           "", "ctx-print", "ctx-devtools"}));
}

TEST(PageMenuItems, SelectionLabelsShowTheUntrimmedTextAndAreCutAfter48Characters) {
  // "Search for “" and "”" take 13 characters: a text of 35 makes 48, one of 36 makes 49.
  std::string fits(35, 'a');
  std::string over(36, 'b');
  EXPECT_EQ(cut_menu_label("Search for \u201C" + fits + "\u201D"), "Search for \u201C" + fits + "\u201D");
  // 13 + 36 = 49 is one too many. The cut keeps the first 45 characters, here the 12 of the
  // opening text plus 33 of the selection, then adds the ellipsis and the closing quote: 47 in
  // all.
  EXPECT_EQ(cut_menu_label("Search for \u201C" + over + "\u201D"),
            "Search for \u201C" + std::string(33, 'b') + "\u2026\u201D");
  // Characters, not bytes: 35 three-byte characters still fit.
  std::string wide;
  for (int i = 0; i < 35; ++i) wide += "\u00E9";
  EXPECT_EQ(cut_menu_label("Search for \u201C" + wide + "\u201D"), "Search for \u201C" + wide + "\u201D");

  auto items = page_menu_items(PageContextRequest{"main", "tab-1", std::nullopt, "  example.com "});
  // Without a link the menu starts with Copy at index 0, so Search is at 1 and Open at 2. The
  // outer spaces are ignored when deciding whether the text is an address, yet both labels show
  // them.
  EXPECT_EQ(items[1].label, "Search for \u201C  example.com \u201D");
  EXPECT_EQ(items[2].label, "Open \u201C  example.com \u201D in a new tab");
  // A cut open label loses its ending.
  auto long_host = std::string(40, 'h') + ".com";
  auto cut = page_menu_items(PageContextRequest{"main", "tab-1", std::nullopt, long_host});
  // The same 45-character cut: the opening "Open “" takes 6, which leaves 39 of the 44 characters
  // of the host. The ellipsis and quote then stand in place of the rest, " in a new tab" included.
  EXPECT_EQ(cut[2].label, "Open \u201C" + std::string(39, 'h') + "\u2026\u201D");
}

TEST(LooksLikeAddress, Table) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"example.com", true},
      {"example.com/path?q=1", true},
      {"example.com?q", true},
      {"EXAMPLE.COM", true},
      {"sub.example.org#top", true},
      {"http://x", true},
      {"https://anything at all", false},  // inner space
      {"https://a", true},
      {"HTTP://example", false},  // the scheme is compared in lower case only
      {"  example.com  ", true},
      {"example.c", false},
      {"example.c0m", false},
      {"192.168.0.1", false},
      {"two words.com", false},
      {".example.com", false},
      {"-example.com", false},
      {"example-.com", false},
      {"example..com", false},
      {"example", false},
      {"", false},
      {"   ", false},
      {"example.com\u00A0x", false},
      {"a/b.com", false},  // the dot is past the host part
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_address(c.text), c.expected) << '"' << c.text << '"';
}

class PageMenuPopup : public browser::testing::TabsTest {
 protected:
  // Copies the recorded request out of the guarded map, so a test can look at it after the
  // callback has ended. A window with no record gives nullopt. The lambda spells out its return
  // type because its two returns have different types.
  std::optional<PageContextRequest> context(const std::string& window = "main") {
    return state.menu_context.with([&](auto& contexts) -> std::optional<PageContextRequest> {
      auto found = contexts.find(window);
      if (found == contexts.end()) return std::nullopt;
      return found->second;
    });
  }
};

TEST_F(PageMenuPopup, PopsTheMenuUpOverTheRequestWindowAndRecordsItsContext) {
  PageContextRequest request{"main", "tab-1", "https://a.test/", std::nullopt};
  // The popup and the record are checked separately: the sim window keeps the menus it was asked
  // to show, while the context goes into the shared state under the window's label.
  show_page_context_menu(shell, state, request);
  auto* window = shell.sim_window("main");
  ASSERT_EQ(window->menus().size(), 1u);
  EXPECT_EQ(window->menus()[0], page_menu_items(request));
  ASSERT_TRUE(context().has_value());
  EXPECT_EQ(context()->link, request.link);
  EXPECT_EQ(context()->tab_label, "tab-1");
}

// Two failures with opposite results: an unknown window changes nothing, while a popup that fails
// in an existing window has already replaced the context. Each call is told apart by its own tab
// label or text.
TEST_F(PageMenuPopup, FailuresLeaveTheRightContext) {
  PageContextRequest first{"main", "tab-1", std::nullopt, "kept"};
  show_page_context_menu(shell, state, first);

  // No such window: nothing pops up and the context stays.
  ::testing::internal::CaptureStderr();
  show_page_context_menu(shell, state, PageContextRequest{"window-9", "tab-2", std::nullopt, std::nullopt});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quorvane: could not show a context menu: no window labelled `window-9`\n");
  // context() reads the record of "main", so this shows that the failed request for "window-9" did
  // not touch another window's record.
  EXPECT_EQ(context()->text, "kept");

  // The popup fails: the new context is recorded all the same.
  shell.sim_window("main")->fail_next_menu("no pointer");
  ::testing::internal::CaptureStderr();
  show_page_context_menu(shell, state, PageContextRequest{"main", "tab-3", std::nullopt, std::nullopt});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quorvane: could not show a context menu: no pointer\n");
  // "tab-3" comes from the request whose popup failed; if the context were recorded only after a
  // successful popup, this would still be "tab-1".
  EXPECT_EQ(context()->tab_label, "tab-3");
}

}  // namespace
}  // namespace qv::page
