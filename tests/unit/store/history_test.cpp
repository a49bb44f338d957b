/*
 * Checks how visits are added to the history list and how stored history is listed, pruned and
 * saved. The RecordVisit tests call record_visit_in on a plain vector, so identifiers, journeys
 * and the length limit are checked without a store or a file. The History fixture works through a
 * Store loaded from a profile folder, where changes also have to reach "history.json". Its seed
 * step fills the list in memory without writing, so whether the file exists afterwards tells
 * whether the call under test saved.
 */
#include "store/history.h"

#include <gtest/gtest.h>

#include "store/profile_folder.h"

namespace qv::store {
namespace {

// A visit as the tests spell it: url, visit, journey, predecessor (0: none), tab.
struct Visit {
  std::string url;
  std::uint64_t visit_id;
  std::uint64_t journey_id;
  std::uint64_t predecessor;
  std::string tab;
  bool operator==(const Visit&) const = default;
};

// Lets a failed comparison print the visits in readable form instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Visit& v) {
  return out << "{" << v.url << " v" << v.visit_id << " j" << v.journey_id << " p" << v.predecessor << " " << v.tab
             << "}";
}

// Reduces entries to the fields that link visits, so one comparison covers a whole list. A missing
// predecessor becomes 0, which is distinct from the identifiers the tests expect, since those
// start at 1.
std::vector<Visit> visits(const std::vector<HistoryEntry>& entries) {
  std::vector<Visit> out;
  for (const auto& e : entries)
    out.push_back({e.url, e.visit_id, e.journey_id, e.predecessor_id.value_or(0), e.tab_id});
  return out;
}

// The visit id doubles as the journey id, so each built entry starts a journey of its own. Leaving
// it at 0 gives an entry as stored without identifiers.
HistoryEntry entry(std::string url, std::uint64_t visited_at, std::uint64_t visit_id = 0, std::string tab = "tab-1") {
  HistoryEntry e;
  e.url = std::move(url);
  e.visited_at = visited_at;
  e.visit_id = visit_id;
  e.journey_id = visit_id;
  e.window_id = "main";
  e.tab_id = std::move(tab);
  return e;
}

TEST(RecordVisit, LinksVisitsOfATabIntoOneJourney) {
  std::vector<HistoryEntry> entries;
  record_visit_in(entries, "main", "tab-1", "https://a/", std::nullopt, 10);
  record_visit_in(entries, "main", "tab-1", "https://b/", std::nullopt, 20);
  record_visit_in(entries, "main", "tab-2", "https://c/", std::nullopt, 30);
  record_visit_in(entries, "window-3", "tab-1", "https://d/", std::nullopt, 40);
  EXPECT_EQ(visits(entries), (std::vector<Visit>{{"https://a/", 1, 1, 0, "tab-1"},
                                                 {"https://b/", 2, 1, 1, "tab-1"},
                                                 {"https://c/", 3, 3, 0, "tab-2"},
                                                 {"https://d/", 4, 1, 2, "tab-1"}}));
  EXPECT_EQ(entries[3].window_id, "window-3");
  EXPECT_EQ(entries[3].visited_at, 40u);
  EXPECT_EQ(entries[3].title, "");
}

// Repeating the address of the newest entry in the same tab updates that entry's time and keeps
// its title. Once another tab has recorded a visit in between, tab-1's own visit is no longer the
// last one, and the same address is added again.
TEST(RecordVisit, ReloadInTheSameTabOnlyMovesTheTime) {
  std::vector<HistoryEntry> entries;
  record_visit_in(entries, "main", "tab-1", "https://a/", std::nullopt, 10);
  entries.back().title = "A";
  record_visit_in(entries, "main", "tab-1", "https://a/", std::nullopt, 99);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].visited_at, 99u);
  EXPECT_EQ(entries[0].title, "A");

  // Another tab in between: the same address is a new visit each time.
  record_visit_in(entries, "main", "tab-2", "https://a/", std::nullopt, 100);
  record_visit_in(entries, "main", "tab-1", "https://a/", std::nullopt, 101);
  EXPECT_EQ(entries.size(), 3u);
}

TEST(RecordVisit, OpenerVisitIsEveryVisitsPredecessorWhileItsEntryLasts) {
  std::vector<HistoryEntry> entries;
  record_visit_in(entries, "main", "tab-1", "https://a/", std::nullopt, 10);
  record_visit_in(entries, "main", "tab-2", "https://b/", 1, 20);
  record_visit_in(entries, "main", "tab-2", "https://c/", 1, 30);
  EXPECT_EQ(visits(entries), (std::vector<Visit>{{"https://a/", 1, 1, 0, "tab-1"},
                                                 {"https://b/", 2, 1, 1, "tab-2"},
                                                 {"https://c/", 3, 1, 1, "tab-2"}}));

  entries.erase(entries.begin());  // the opener's entry is gone: its id stays, journeys start anew
  record_visit_in(entries, "main", "tab-2", "https://d/", 1, 40);
  EXPECT_EQ(visits(entries).back(), (Visit{"https://d/", 4, 4, 1, "tab-2"}));
}

// New numbers start above the highest stored id, 7. The two entries holding 0 get 8 and 9 in list
// order before the new visit takes 10, and the entry that already had an id keeps it.
TEST(RecordVisit, GivesStoredEntriesWithoutIdentifiersFreshOnesFirst) {
  std::vector<HistoryEntry> entries = {entry("https://a/", 1), entry("https://b/", 2, 7), entry("https://c/", 3)};
  record_visit_in(entries, "main", "tab-9", "https://d/", std::nullopt, 4);
  EXPECT_EQ(visits(entries), (std::vector<Visit>{{"https://a/", 8, 8, 0, "tab-1"},
                                                 {"https://b/", 7, 7, 0, "tab-1"},
                                                 {"https://c/", 9, 9, 0, "tab-1"},
                                                 {"https://d/", 10, 10, 0, "tab-9"}}));
}

// The next id is the highest one in the list plus one, with no separate counter. With visit 2
// removed the highest is 1, so 2 is given out again; download ids, in contrast, are not reused.
TEST(RecordVisit, ReusesTheHighestIdentifierAfterItsEntryWasRemoved) {
  std::vector<HistoryEntry> entries;
  record_visit_in(entries, "main", "tab-1", "https://a/", std::nullopt, 1);
  record_visit_in(entries, "main", "tab-2", "https://b/", std::nullopt, 2);
  entries.pop_back();
  record_visit_in(entries, "main", "tab-3", "https://c/", std::nullopt, 3);
  EXPECT_EQ(entries.back().visit_id, 2u);
}

// 5002 entries plus the new one make 5003, so the three oldest are dropped and the front is visit
// 4. The new id is still 5003, one above the highest stored.
TEST(RecordVisit, KeepsTheNewestFiveThousand) {
  std::vector<HistoryEntry> entries;
  for (std::uint64_t i = 1; i <= 5002; ++i) entries.push_back(entry("https://" + std::to_string(i) + "/", i, i));
  record_visit_in(entries, "main", "tab-1", "https://new/", std::nullopt, 9999);
  ASSERT_EQ(entries.size(), 5000u);
  EXPECT_EQ(entries.front().visit_id, 4u);
  EXPECT_EQ(entries.back().url, "https://new/");
  EXPECT_EQ(entries.back().visit_id, 5003u);
}

TEST(HistoryFileText, IsExactlyTheCompactDumpOfTheEntries) {
  // The file text is written directly; it must match the JSON library's own compact output.
  const std::string awkward[] = {"https://a.example/?q=\"x\"&p=\\",
                                 "tab\tnew\nline\rcr\bbs\fff",
                                 std::string("nul\0byte", 8),
                                 "\x01\x1f\x7f",
                                 "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80",
                                 "/slash",
                                 "bad \xFF\xC3 utf-8",
                                 ""};
  std::vector<HistoryEntry> entries;
  std::uint64_t n = 0;
  for (const auto& text : awkward) {
    ++n;
    // Each text goes into the address, the tab id and the title, so escaping is checked in all
    // three. Odd rounds also set the largest 64-bit value as predecessor, which has to be written
    // as unsigned, and even rounds leave it null.
    auto e = entry(text, n, n, text);
    e.title = text;
    e.predecessor_id = n % 2 ? std::optional<std::uint64_t>(18446744073709551615u) : std::nullopt;
    entries.push_back(e);
  }
  Json expected = Json::object();
  expected["entries"] = history_entries_json(entries);
  EXPECT_EQ(history_file_text(entries), to_compact_text(expected));
  EXPECT_EQ(history_file_text({}), R"({"entries":[]})");
}

class History : public store_testing::ProfileFolderTest {
 protected:
  void SetUp() override {
    ProfileFolderTest::SetUp();
    store_ = load_store(folder());
  }
  Store& store() { return *store_; }
  void settle() const override { store_->flush_saves(); }
  // Replaces the entries in memory only. Tests rely on this not creating "history.json".
  void seed(std::vector<HistoryEntry> entries) {
    store().history.with([&](HistoryFile& history) { history.entries = std::move(entries); });
  }
  std::vector<std::string> urls(const Json& answer) {
    std::vector<std::string> out;
    for (const auto& e : answer) out.push_back(e["url"].get<std::string>());
    return out;
  }

 private:
  std::shared_ptr<Store> store_;
};

TEST_F(History, RecordingSavesTheCompactFile) {
  set_now(1234);
  record_visit(store(), "main", "tab-1", "https://a.example/\"q\"", std::nullopt);
  EXPECT_EQ(read("history.json"),
            R"({"entries":[{"url":"https://a.example/\"q\"","title":"","visited_at":1234,"visit_id":1,)"
            R"("journey_id":1,"predecessor_id":null,"window_id":"main","tab_id":"tab-1"}]})");
  EXPECT_EQ(*get_history(store()), history_entries_json(store().history.copy().entries));
}

// White space alone is dropped before anything is saved, but "about:blank" is an address like any
// other and is recorded.
TEST_F(History, BlankAddressesAreNotRecorded) {
  record_visit(store(), "main", "tab-1", " \t", std::nullopt);
  EXPECT_FALSE(exists("history.json"));
  record_visit(store(), "main", "tab-1", "about:blank", std::nullopt);
  EXPECT_EQ(store().history.copy().entries.size(), 1u);
}

TEST_F(History, TitleGoesToTheNewestVisitOfTheAddress) {
  seed({entry("https://a/", 1, 1), entry("https://a/", 2, 2, "tab-2"), entry("https://b/", 3, 3)});
  update_visit_title(store(), "https://a/", "Page A");
  auto entries = store().history.copy().entries;
  EXPECT_EQ(entries[0].title, "");
  EXPECT_EQ(entries[1].title, "Page A");
  EXPECT_TRUE(exists("history.json"));

  // With the file deleted, it can only come back through a new save, so its absence shows that
  // neither call below wrote.
  std::filesystem::remove(folder() / "history.json");
  update_visit_title(store(), "https://a/", "Page A");   // unchanged
  update_visit_title(store(), "https://zzz/", "Other");  // no such visit
  EXPECT_FALSE(exists("history.json"));
}

// The limit is capped at 24: asking for 100 of 30 entries gives 30 down to 7. A limit of 0 gives
// an empty list.
TEST_F(History, RecentPagesAnswersTheNewestFirstUpToTwentyFour) {
  std::vector<HistoryEntry> thirty;
  for (std::uint64_t i = 1; i <= 30; ++i) thirty.push_back(entry(std::to_string(i), i, i));
  seed(thirty);
  const std::pair<std::uint64_t, std::vector<std::string>> cases[] = {
      {0, {}},
      {5, {"30", "29", "28", "27", "26"}},
  };
  for (const auto& [limit, expected] : cases) EXPECT_EQ(urls(*recent_pages(store(), limit)), expected) << limit;
  auto many = urls(*recent_pages(store(), 100));
  ASSERT_EQ(many.size(), 24u);
  EXPECT_EQ(many.front(), "30");
  EXPECT_EQ(many.back(), "7");
}

// Neither a time of 99 nor an address with a trailing space matches, and a miss does not write the
// file. A match removes every entry with that address and time, so visits 1 and 2 both go while 3
// (time 101) and 4 (other address) stay.
TEST_F(History, RemoveVisitMatchesAddressAndTimeExactly) {
  seed({entry("https://a/", 100, 1), entry("https://a/", 100, 2), entry("https://a/", 101, 3),
        entry("https://b/", 100, 4)});
  EXPECT_EQ(*remove_visit(store(), "https://a/", 99), Json(false));
  EXPECT_EQ(*remove_visit(store(), "https://a/ ", 100), Json(false));
  EXPECT_FALSE(exists("history.json"));

  EXPECT_EQ(*remove_visit(store(), "https://a/", 100), Json(true));
  EXPECT_EQ(visits(store().history.copy().entries),
            (std::vector<Visit>{{"https://a/", 3, 3, 0, "tab-1"}, {"https://b/", 4, 4, 0, "tab-1"}}));
  EXPECT_TRUE(exists("history.json"));
}

// The bound is inclusive and the answer is the number removed: 31 removes nothing and saves
// nothing, 20 removes the visits at 20 and 30, and 0 removes the one that is left.
TEST_F(History, ClearSinceRemovesVisitsAtOrAfterTheTime) {
  seed({entry("a", 10, 1), entry("b", 20, 2), entry("c", 30, 3)});
  EXPECT_EQ(*clear_history_since(store(), 31), Json(0u));
  EXPECT_FALSE(exists("history.json"));
  EXPECT_EQ(*clear_history_since(store(), 20), Json(2u));
  EXPECT_EQ(urls(*get_history(store())), std::vector<std::string>{"a"});
  EXPECT_EQ(*clear_history_since(store(), 0), Json(1u));
  EXPECT_EQ(read("history.json"), R"({"entries":[]})");
}

// Unlike clear_history_since with no match, a full clear saves even when there was nothing to
// remove.
TEST_F(History, ClearWritesTheEmptyFileEvenWhenAlreadyEmpty) {
  EXPECT_TRUE(clear_history(store())->is_null());
  EXPECT_EQ(read("history.json"), R"({"entries":[]})");
}

}  // namespace
}  // namespace qv::store
