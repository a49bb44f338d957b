/*
 * Checks the list that lets closed tabs come back. Closing appends an entry with the tab's
 * address, title, place, time, favicon and pinned mark; reopen_tab takes the newest entry from the
 * end, opens it in the given window near its old place and makes it active. The list lives in the
 * store and is saved as closed.json, so the tests look at both. Some fill it by really closing
 * tabs, others set entries directly to control their index.
 */
#include "browser/closed_tabs.h"

#include <gtest/gtest.h>

#include "browser/tab_commands.h"
#include "support/temp_folder.h"
#include "tabs_fixture.h"

namespace qv::browser {
namespace {

using testing::TabsTest;

class ClosedTabs : public TabsTest {
 protected:
  void put_closed(std::vector<store::ClosedTab> items) {
    // The old entries are replaced, not added to, so a test knows exactly what the next reopen
    // will take.
    store().closed_tabs.with([&](store::ClosedTabsFile& file) { file.items = std::move(items); });
  }
  std::vector<store::ClosedTab> closed() { return store().closed_tabs.copy().items; }
  std::string closed_file() { return saved_text(data_folder() / "closed.json"); }

  // A reopen can fail, succeed with nothing to open, or succeed with a tab, hence the two
  // dereferences at the end. The first two are reported as failures and give an empty tab, so the
  // calling test can go on.
  BrowserTab reopen(const std::string& window = "main") {
    auto reopened = reopen_tab(parts(), window);
    EXPECT_TRUE(reopened.ok()) << (reopened.ok() ? "" : reopened.error());
    if (!reopened.ok() || !*reopened) {
      ADD_FAILURE() << "nothing reopened";
      return BrowserTab{};
    }
    return **reopened;
  }
};

store::ClosedTab entry(const std::string& url, std::uint64_t index, bool pinned = false,
                       std::optional<std::string> favicon = std::nullopt) {
  // The number 5 is a fixed closing time, which the listing test expects again as closed_at.
  return store::ClosedTab{url, "title of " + url, index, 5, std::move(favicon), pinned};
}

TEST_F(ClosedTabs, ReopenWithNothingClosedAnswersNullAndWritesTheEmptyList) {
  auto reopened = reopen_tab(parts(), "main");
  // Having nothing to reopen is a success without a tab, not an error.
  ASSERT_TRUE(reopened.ok());
  EXPECT_FALSE(reopened->has_value());
  EXPECT_EQ(closed_file(), R"({"items":[]})");
  EXPECT_TRUE(strip().empty());
}

TEST_F(ClosedTabs, KeepsTheNewest25) {
  // Closing sites 0 to 25 makes 26 entries, one more than the list holds. The oldest, site0, falls
  // out at the front, which leaves site1 first and site25 last.
  for (int i = 0; i < 26; ++i) {
    BrowserTab tab = open("https://site" + std::to_string(i) + ".example/");
    ASSERT_TRUE(close_tabs(parts(), tab.id).ok());
  }
  auto items = closed();
  ASSERT_EQ(items.size(), 25u);
  EXPECT_EQ(items.front().url, "https://site1.example/");
  EXPECT_EQ(items.back().url, "https://site25.example/");
  EXPECT_EQ(items.back().closed_at, clock.load());
  auto file = parse_json_strict(closed_file());
  ASSERT_TRUE(file.ok());
  EXPECT_EQ((*file)["items"].size(), 25u);
}

TEST_F(ClosedTabs, ReopenPutsTheTabBackAtItsPlaceBoundedByTheStrip) {
  open("quorvane//newtab");
  open("quorvane//history");
  struct Case {
    std::uint64_t index;
    std::size_t expected_position;
  };
  // Two tabs are open, so a returning tab can take positions 0 to 2. An index of 99, from a strip
  // that was longer, is bounded to 2, the end.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{99, 2}}) {
    put_closed({entry("https://back.example/", c.index)});
    BrowserTab tab = reopen();
    auto ids = strip_ids();
    ASSERT_EQ(ids.size(), 3u);
    auto position = std::find(ids.begin(), ids.end(), tab.id) - ids.begin();
    EXPECT_EQ(static_cast<std::size_t>(position), c.expected_position) << c.index;
    EXPECT_EQ(active_tab(), tab.id);
    // Takes the tab out again so that each round starts from the same two tabs. Closing it adds a
    // new entry, which the next line drops.
    ASSERT_TRUE(close_tabs(parts(), tab.id).ok());
    put_closed({});
  }
}

TEST_F(ClosedTabs, PinnedTabComesBackAmongThePinnedWithItsFavicon) {
  open("https://pinned.example/");
  open("https://a.example/");
  open("https://b.example/");
  // The mark is set in the record directly, which leaves one pinned tab at the front of the strip.
  state.windows.with([](auto& windows) { window_record(windows, "main").tabs[0].pinned = true; });
  put_closed({entry("https://closed-pin.example/", 3, true, "https://closed-pin.example/icon.png")});

  BrowserTab tab = reopen();
  EXPECT_TRUE(tab.pinned);
  EXPECT_EQ(tab.favicon, "https://closed-pin.example/icon.png");
  // The stored index is 3, but a pinned tab has to stay among the pinned ones. With one of those
  // in the strip the place is bounded to 1, right after "tab-1".
  EXPECT_EQ(strip_ids(), (std::vector<std::string>{"tab-1", tab.id, "tab-2", "tab-3"}));
  EXPECT_TRUE(this->tab(tab.id).pinned);
  auto events = shell.emitted_events();
  ASSERT_FALSE(events.empty());
  // The second element of the event's payload is the tab, so the chrome learns the favicon with
  // the event and need not wait for the page to load.
  EXPECT_EQ(events.back().payload[1]["favicon"], "https://closed-pin.example/icon.png");
  // A reopen that succeeds removes its entry, so the next one takes an older tab.
  EXPECT_TRUE(closed().empty());
}

TEST_F(ClosedTabs, TabClosedWithoutAFaviconIsStoredWithNull) {
  BrowserTab tab = open("https://a.example/");
  // A second tab keeps the strip from running empty, which would open a new tab page when the
  // first one is closed.
  open("quorvane//newtab");
  ASSERT_TRUE(close_tabs(parts(), tab.id).ok());
  EXPECT_EQ(closed_file(), R"({"items":[{"url":"https://a.example/","title":"https://a.example/","index":0,)"
                           R"("closed_at":1700000000000,"favicon":null,"pinned":false}]})");
  BrowserTab reopened = reopen();
  EXPECT_EQ(reopened.favicon, std::nullopt);
}

TEST_F(ClosedTabs, FailedReopenKeepsTheEntry) {
  put_closed({entry("https://older.example/", 0), entry("https://newest.example/", 1)});
  // The entry may be removed only once its tab has opened. With no window to open it in, both
  // entries stay in their order, in memory as in the file, and the user can try again.
  auto reopened = reopen_tab(parts(), "window-9");  // no such native window
  ASSERT_FALSE(reopened.ok());
  EXPECT_EQ(reopened.error(), "window unavailable");
  auto items = closed();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items.back().url, "https://newest.example/");
  EXPECT_NE(closed_file().find("newest.example"), std::string::npos);
}

TEST_F(ClosedTabs, ClosingTabsToTheRightThenReopeningRestoresTheOrder) {
  for (const char* host : {"a", "b", "c", "d"}) open(std::string("https://") + host + ".example/");
  ASSERT_TRUE(close_tabs_right_of(parts(), "tab-1").ok());
  auto items = closed();
  ASSERT_EQ(items.size(), 3u);
  // The tabs are closed from left to right: after "b" leaves place 1, "c" moves into it, then "d",
  // so all three entries store index 1.
  for (const auto& item : items) EXPECT_EQ(item.index, 1u) << item.url;

  // The newest entry goes first: "d" returns to place 1, then "c" pushes it to the right, then "b"
  // pushes both, which gives a, b, c, d again.
  for (int i = 0; i < 3; ++i) reopen();
  std::vector<std::string> urls;
  for (const auto& tab : strip()) urls.push_back(tab.url);
  EXPECT_EQ(urls, (std::vector<std::string>{"https://a.example/", "https://b.example/", "https://c.example/",
                                            "https://d.example/"}));
}

TEST_F(ClosedTabs, ClosingTheOnlyTabThenReopeningPutsItBeforeTheNewTab) {
  BrowserTab only = open("https://a.example/");
  // The strip does not stay empty: a new tab page takes the place of the last tab. The entry has
  // index 0, so the reopened tab goes in front of that page.
  ASSERT_TRUE(close_tabs(parts(), only.id).ok());
  BrowserTab reopened = reopen();
  auto tabs = strip();
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0].id, reopened.id);
  EXPECT_EQ(tabs[0].url, "https://a.example/");
  EXPECT_EQ(tabs[1].url, "quorvane//newtab");
}

TEST_F(ClosedTabs, ListsEntriesOldestFirst) {
  put_closed({entry("https://old.example/", 0), entry("https://new.example/", 2, true)});
  // The newest entry is at the end, the one reopen_tab would take first. The fields and their
  // order are the same as in closed.json.
  Json list = get_closed_tabs(store());
  EXPECT_EQ(to_compact_text(list),
            R"([{"url":"https://old.example/","title":"title of https://old.example/","index":0,"closed_at":5,)"
            R"("favicon":null,"pinned":false},{"url":"https://new.example/","title":"title of https://new.example/",)"
            R"("index":2,"closed_at":5,"favicon":null,"pinned":true}])");
}

}  // namespace
}  // namespace qv::browser
