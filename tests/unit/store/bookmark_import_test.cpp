/*
 * Checks that reading a bookmarks file, merging its entries into a store and exporting them again
 * agree with one another. The free tests feed text to parse_bookmarks_file, which accepts the
 * program's own export document or another browser's file, and compare the resulting entries or
 * the exact error sentence. The fixture tests then pass entries to import_bookmark_entries on a
 * store loaded from a test profile folder, and look at a copy of its bookmarks section or at the
 * saved bookmarks.json. The export test closes the loop: store to entries, entries to text, text
 * to entries, and back into the same store.
 */
#include "store/bookmark_import.h"

#include <gtest/gtest.h>

#include <functional>

#include "store/bookmarks.h"
#include "store/profile_folder.h"

namespace qv::store {
namespace {

// The fixture sets the clock to this value, so an entry imported without a date of its own can be
// recognised by it.
constexpr std::uint64_t kNow = 1'700'000'000'000;

// The defaults describe a top-level bookmark with no title and no date. An added_at of 0 means "no
// date": the import replaces it with the current time.
ImportEntry entry(std::string url, std::string title = "", std::optional<std::string> folder = std::nullopt,
                  std::uint64_t added_at = 0) {
  return ImportEntry{std::move(url), std::move(title), std::move(folder), added_at};
}

// Dereferences the result unchecked, so it is only for entries that can be written. The test of a
// title that is not UTF-8 calls write_import_document itself.
std::string export_text(std::initializer_list<ImportEntry> entries) { return *write_import_document(entries); }

// Another browser's file with the given bookmark bar children (JSON text).
std::string chromium_file(const std::string& bar_children, const std::string& other_children = "") {
  // Both arguments are spliced in between existing brackets, so they must be comma-separated
  // objects without an enclosing array. The roots appear in the order bar, other, synced, which is
  // the order the entries are expected in.
  return R"({"checksum":"x","roots":{"bookmark_bar":{"name":"Bookmarks bar","type":"folder","children":[)" +
         bar_children + R"(]},"other":{"name":"Other bookmarks","children":[)" + other_children +
         R"(]},"synced":{"name":"Mobile","children":[]}},"version":1})";
}

TEST(BookmarksFileReading, ReadsBothFormatsAndNamesWhatIsWrong) {
  struct Case {
    std::string name;
    std::string text;
    // Holds either the entries or the error, so one table covers files that are read and files
    // that are refused.
    Result<std::vector<ImportEntry>> expected;
  };
  // In the case with several roots, the folder with the blank name adds no path segment, so "In"
  // lands in "Bookmarks bar/Work", and "After" shows that the path returns to Work once the inner
  // folder ends. The date 13300000000000000 is in microseconds: divided by 1000 it is
  // 13300000000000, and less the 11644473600000 ms from 1601 to 1970 it gives 1655526400000.
  const std::vector<Case> cases = {
      {"export document with defaults",
       R"({"entries":[{"url":"https://a.example/","title":"A","folder":"Work","added_at":5},{"url":"x:y","extra":1}]})",
       std::vector<ImportEntry>{entry("https://a.example/", "A", "Work", 5), entry("x:y")}},
      {"export entry without url", R"({"entries":[{"title":"no address"}]})", error("no bookmarks found in this file")},
      {"empty export document is tried as another browser's file", R"({"entries":[]})",
       error("no bookmarks found in this file")},
      {"other browser's roots in order, names as path, other schemes skipped",
       chromium_file(R"({"name":"A","url":"https://a.example/","date_added":"13300000000000000"},)"
                     R"({"name":"Work","children":[{"name":"","children":[{"name":"In","url":"http://in.example/"}]},)"
                     R"({"name":"After","url":"https://after.example/"}]},)"
                     R"({"name":"Script","url":"javascript:alert%281%29"},{"name":"File","url":"file:///etc/passwd"})",
                     R"({"name":"O","url":"https://o.example/"})"),
       std::vector<ImportEntry>{entry("https://a.example/", "A", "Bookmarks bar", 1'655'526'400'000),
                                entry("http://in.example/", "In", "Bookmarks bar/Work"),
                                entry("https://after.example/", "After", "Bookmarks bar/Work"),
                                entry("https://o.example/", "O", "Other bookmarks")}},
      {"other browser's file with only script and file addresses",
       chromium_file(R"({"name":"S","url":"javascript:void%280%29"},{"name":"F","url":"file:///tmp/x"})"),
       error("no bookmarks found in this file")},
      {"JSON of no bookmarks kind", R"([1,2,3])", error(std::string(kNotABookmarksFile))},
      {"roots that is not an object", R"({"roots":[]})", error("no bookmarks found in this file")},
  };
  for (const Case& c : cases) {
    auto got = parse_bookmarks_file(c.text);
    // Both sides must agree on success before either is opened, since the branches below read the
    // value or the error of both.
    ASSERT_EQ(got.ok(), c.expected.ok()) << c.name << ": " << (got ? "" : got.error());
    if (got) {
      EXPECT_EQ(*got, *c.expected) << c.name;
    } else {
      EXPECT_EQ(got.error(), c.expected.error()) << c.name;
    }
  }
}

TEST(BookmarksFileReading, RefusesWhatIsNotJsonOrTooDeepWithOnePlainSentence) {
  EXPECT_EQ(parse_bookmarks_file("hello, bookmarks").error(), kNotABookmarksFile);

  // Ten thousand nested folders: refused by the reader's depth limit, without recursing that deep.
  std::string deep = R"({"roots":{"bookmark_bar":)";
  for (int i = 0; i < 10'000; ++i) deep += R"({"name":"f","children":[)";
  for (int i = 0; i < 10'000; ++i) deep += "]}";
  deep += "}}";
  EXPECT_EQ(parse_bookmarks_file(deep).error(), kNotABookmarksFile);

  // A large document that is not JSON gives the same answer.
  std::string large(50u << 20, 'x');
  EXPECT_EQ(parse_bookmarks_file(large).error(), kNotABookmarksFile);
}

TEST(BookmarksFileReading, RefusesFoldersNestedDeeperThanTheLimit) {
  auto nested = [](std::size_t depth) {
    // Yields a path of exactly depth segments: the first "f" is there already, so the loop starts
    // at 1. A depth of 3 gives "f/f/f".
    std::string folder = "f";
    for (std::size_t i = 1; i < depth; ++i) folder += "/f";
    return Json{{"entries", Json::array({Json{{"url", "https://a.example/"}, {"folder", folder}}})}}.dump();
  };
  // The limit itself is still accepted; one folder more is refused with the sentence below.
  EXPECT_TRUE(parse_bookmarks_file(nested(kMaxFolderDepth)).ok());
  auto too_deep = parse_bookmarks_file(nested(kMaxFolderDepth + 1));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error(), "a folder in this file is nested deeper than 64 folders");
  // Blank segments make no folder, so they do not count.
  auto slashes = Json{{"url", "https://a.example/"}, {"folder", "a" + std::string(20'000, '/') + "b"}};
  EXPECT_TRUE(parse_bookmarks_file(Json{{"entries", Json::array({slashes})}}.dump()).ok());
}

TEST(BookmarksFileReading, DatesCountFrom1601InMicroseconds) {
  struct Case {
    // Kept as JSON rather than as a string, so that a date of the wrong type can be a case too.
    Json date;
    std::uint64_t ms;
  };
  // A date before 1970 must give 0 and not wrap around: 11644473599999999 / 1000 is
  // 11644473599999, one less than the offset. The largest 64-bit value is still accepted; the
  // division drops its last three digits before the offset is taken away.
  const std::vector<Case> cases = {
      {"13300000000000000", 1'655'526'400'000},
      {"+13300000000000000", 1'655'526'400'000},
      {"0", 0},
      {"11644473599999999", 0},  // just before 1970
      {"11644473600001000", 1},
      {"", 0},
      {"12a", 0},
      {"-5", 0},
      {"99999999999999999999", 0},  // more than 64 bits
      {"18446744073709551615", 18'446'744'073'709'551 - kMsFrom1601To1970},
      {13300000000000000, 0},  // a number, not a string
  };
  for (const Case& c : cases) EXPECT_EQ(chromium_date_to_ms(&c.date), c.ms) << c.date.dump();
  // A null pointer stands for a date that is absent and counts as no date.
  EXPECT_EQ(chromium_date_to_ms(nullptr), 0u);
}

TEST(BookmarksFileWriting, ExportDocumentIsPrettyWithNullForTheTopLevel) {
  EXPECT_EQ(*write_import_document({}), "{\n  \"entries\": []\n}");
  EXPECT_EQ(export_text({entry("https://a.example/", "A", std::nullopt, 7)}),
            "{\n  \"entries\": [\n    {\n      \"url\": \"https://a.example/\",\n      \"title\": \"A\",\n"
            "      \"folder\": null,\n      \"added_at\": 7\n    }\n  ]\n}");
  // The byte 0xff cannot occur in UTF-8, so the writer must hand back an error instead of a
  // document.
  auto broken = write_import_document({entry("https://a.example/", "bad \xff title")});
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().find("UTF-8"), std::string::npos) << broken.error();
}

TEST(BookmarkFolderPaths, FollowParentsUpAndGiveUpOnLoopsAndGaps) {
  // Fields are id, name, parent, added_at and position. Folder 3 names a parent that does not
  // exist, and 4 and 5 name each other, so none of these three has a way up to the top level.
  std::vector<BookmarkFolder> folders = {{1, "Work", std::nullopt, 0, 0}, {2, "Projects", 1, 0, 0},
                                         {3, "Orphan", 99, 0, 0},         {4, "Loop A", 5, 0, 0},
                                         {5, "Loop B", 4, 0, 0},          {6, "a/b", std::nullopt, 0, 1}};
  EXPECT_EQ(bookmark_folder_path(folders, 1), "Work");
  EXPECT_EQ(bookmark_folder_path(folders, 2), "Work/Projects");
  // A slash within a name is not escaped, so this single folder has the same path as a folder "b"
  // inside "a".
  EXPECT_EQ(bookmark_folder_path(folders, 6), "a/b");
  EXPECT_EQ(bookmark_folder_path(folders, 3), std::nullopt);
  EXPECT_EQ(bookmark_folder_path(folders, 4), std::nullopt);
  EXPECT_EQ(bookmark_folder_path(folders, 42), std::nullopt);
}

// Gives each test a store loaded from a profile folder, with the clock at kNow, and helpers that
// turn the section into values easy to compare.
class BookmarkMerge : public store_testing::ProfileFolderTest {
 protected:
  void SetUp() override {
    ProfileFolderTest::SetUp();
    set_now(kNow);
    store_ = load_store(folder());
  }
  void settle() const override { store_->flush_saves(); }
  Store& store() { return *store_; }
  // A snapshot: later changes to the store do not show in it, so take a new one after each step.
  BookmarksFile section() { return store().bookmarks.copy(); }
  // A refused import is recorded as a failure and answers 0, so the test goes on without opening
  // an error as a value.
  std::uint64_t import(std::vector<ImportEntry> entries) {
    auto added = import_bookmark_entries(store(), entries);
    EXPECT_TRUE(added.ok()) << (added.ok() ? "" : added.error());
    return added.ok() ? *added : 0;
  }
  // Gives no path both for a top-level bookmark and for one whose folder has no complete path;
  // listing() shows either as an empty string after the "@".
  std::optional<std::string> folder_of(const Bookmark& b) {
    if (!b.folder) return std::nullopt;
    return bookmark_folder_path(section().folders, *b.folder);
  }
  // "title@folder path" of every bookmark in bookmark order.
  std::vector<std::string> listing() {
    auto items = section().items;
    sort_in_bookmark_order(items);
    std::vector<std::string> out;
    for (const auto& b : items) out.push_back(b.title + "@" + folder_of(b).value_or(""));
    return out;
  }

 private:
  std::shared_ptr<Store> store_;
};

TEST_F(BookmarkMerge, FoldersComeFromTrimmedSegmentsAndNamesAreCut) {
  const std::string long_name(300, 'n');
  // Blanks around a segment are dropped and blank segments skipped, so the first two entries share
  // Work/Projects. The 300-letter name is cut to 120 before it is matched, so L and L2 share one
  // folder as well instead of making two.
  EXPECT_EQ(import({entry("https://p.example/", "P", "  Work / / Projects  "),
                    entry("https://q.example/", " ", "Work/Projects"),
                    entry("https://long.example/", "L", long_name + "/inner"),
                    entry("https://slash.example/", "S", "a/b"),
                    entry("https://long2.example/", "L2", long_name + "/inner")}),
            5u);
  auto result = section();
  // Work, Projects, the cut name, inner, a and b: the slash in "a/b" separates two folders.
  ASSERT_EQ(result.folders.size(), 6u);
  // The blank title of the second entry is replaced by its address. L2 was imported last but is
  // listed before S, since bookmark order keeps a folder's bookmarks together.
  EXPECT_EQ(listing(), (std::vector<std::string>{"P@Work/Projects", "https://q.example/@Work/Projects",
                                                 "L@" + std::string(120, 'n') + "/inner",
                                                 "L2@" + std::string(120, 'n') + "/inner", "S@a/b"}));
  for (const auto& b : result.items) EXPECT_EQ(b.added_at, kNow);
}

TEST_F(BookmarkMerge, DuplicatesAreSkippedButTheirFoldersAreMade) {
  // The first entry of an address wins with its title and date. The second adds no bookmark, yet
  // its folder path is still created.
  EXPECT_EQ(import({entry("https://same.example/", "first", std::nullopt, 9),
                    entry("https://same.example/", "second", "New place")}),
            1u);
  auto result = section();
  ASSERT_EQ(result.items.size(), 1u);
  EXPECT_EQ(result.items[0].title, "first");
  EXPECT_EQ(result.items[0].added_at, 9u);
  ASSERT_EQ(result.folders.size(), 1u);
  EXPECT_EQ(result.folders[0].name, "New place");
}

TEST_F(BookmarkMerge, ImportedBookmarksFollowTheFirstOfTheirFolder) {
  store().bookmarks.with([](BookmarksFile& s) {
    // next_id holds the last identifier given out, not the next free one, so it equals the highest
    // id seeded here.
    s.next_id = 2;
    s.items = {{1, "https://a.example/", "A", 1, std::nullopt, 0}, {2, "https://b.example/", "B", 1, std::nullopt, 1}};
  });
  EXPECT_EQ(import({entry("https://x.example/", "X"), entry("https://y.example/", "Y")}), 2u);
  // X and Y go directly behind A, the first bookmark of the top level, and keep their own order; B
  // moves behind them.
  EXPECT_EQ(listing(), (std::vector<std::string>{"A@", "X@", "Y@", "B@"}));
}

TEST_F(BookmarkMerge, ExportThenImportAddsNothingAndWritesNothing) {
  import({entry("https://a.example/", "A", "Work/Projects", 3), entry("https://b.example/", "B")});
  // Pending saves must be finished before the file is removed; a late one could bring it back and
  // spoil the last check.
  settle();
  std::filesystem::remove(folder() / "bookmarks.json");

  auto entries = export_bookmark_entries(store());
  // Stored order: the top level first.
  EXPECT_EQ(entries, (std::vector<ImportEntry>{entry("https://b.example/", "B", std::nullopt, kNow),
                                               entry("https://a.example/", "A", "Work/Projects", 3)}));
  auto again = parse_bookmarks_file(*write_import_document(entries));
  ASSERT_TRUE(again.ok());
  // Both addresses are already stored, so nothing is added, and the file removed above must not
  // reappear.
  EXPECT_EQ(import(*again), 0u);
  EXPECT_FALSE(exists("bookmarks.json"));
}

TEST_F(BookmarkMerge, WritesTheFileOnceSomethingWasAdded) {
  EXPECT_EQ(import({entry("https://a.example/", "A", "F")}), 1u);
  auto saved = parse_json_strict(read("bookmarks.json"));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ((*saved)["items"].size(), 1u);
  EXPECT_EQ((*saved)["folders"].size(), 1u);
}

TEST_F(BookmarkMerge, AnImportPastALimitChangesNothingAndOneJustWithinIsTaken) {
  struct Case {
    std::string name;
    std::function<void(BookmarksFile&)> seed;
    std::vector<ImportEntry> within;  // taken
    std::uint64_t added;
    std::vector<ImportEntry> past;  // refused
    std::string refusal;
  };
  auto near_bookmark_limit = [](BookmarksFile& bookmarks) {
    // Stops one short of the limit, at 499999 bookmarks, so exactly one more address fits.
    for (std::uint64_t id = 1; id < kMaxBookmarks; ++id) {
      bookmarks.items.push_back(Bookmark{id, "https://s" + std::to_string(id) + ".example/", "S", 1, std::nullopt, 0});
    }
    bookmarks.next_id = kMaxBookmarks;
  };
  // Sibling folders below one that is already there, which does not count; a path repeated counts once.
  std::vector<ImportEntry> sibling_folders{{"https://k.example/", "K", "Known", 0}};
  // Exactly as many new folders as one import may add, each with a bookmark of its own.
  for (std::size_t i = 0; i < kMaxImportFolders; ++i) {
    sibling_folders.push_back({"https://f" + std::to_string(i) + ".example/", "F", "Known/f" + std::to_string(i), 0});
  }
  sibling_folders.push_back({"https://again.example/", "A", "Known/f0", 0});
  std::vector<ImportEntry> one_folder_more = sibling_folders;
  one_folder_more.push_back({"https://more.example/", "M", "More", 0});
  const std::vector<Case> cases = {
      // One new address fits; a second one, or the same one twice, would not.
      {"bookmarks",
       near_bookmark_limit,
       {{"https://s1.example/", "S", std::nullopt, 0},
        {"https://new1.example/", "N", std::nullopt, 0},
        {"https://new1.example/", "N", std::nullopt, 0}},
       1,
       {{"https://new1.example/", "N", "Folder", 0}, {"https://new2.example/", "N", "Folder", 0}},
       "importing would bring the bookmarks to 500001; at most 500000 are kept"},
      {"folders",
       [](BookmarksFile& bookmarks) {
         bookmarks.folders.push_back(BookmarkFolder{1, "Known", std::nullopt, 1, 0});
         bookmarks.next_id = 1;
       },
       sibling_folders, kMaxImportFolders + 2, one_folder_more,
       "importing would add more than 20000 folders; at most 20000 are added at once"},
  };
  for (const Case& c : cases) {
    // Replaces the whole section, so nothing is left over from the previous case, and returns the
    // counts to compare with after the refusal.
    auto seeded = [&] {
      store().bookmarks.with([&](BookmarksFile& bookmarks) {
        bookmarks = BookmarksFile{};
        c.seed(bookmarks);
      });
      return std::pair(section().items.size(), section().folders.size());
    };
    const auto before = seeded();
    auto refused = import_bookmark_entries(store(), c.past);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error(), c.refusal) << c.name;
    // Folders are counted too, because the refused entries name new ones: making folders before
    // checking the limit would show here.
    EXPECT_EQ(std::pair(section().items.size(), section().folders.size()), before) << c.name;
    // Runs on the section the refused import left behind, without seeding again.
    EXPECT_EQ(import(c.within), c.added) << c.name;
  }
  // The section still holds the last case: the Known folder and the 20000 created below it.
  EXPECT_EQ(section().folders.size(), kMaxImportFolders + 1);
}

}  // namespace
}  // namespace qv::store
