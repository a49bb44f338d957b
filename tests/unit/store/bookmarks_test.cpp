/*
 * Checks how bookmarks and their folders are ordered, numbered, saved and edited. The first tests
 * work on a plain BookmarksFile: normalizing, writing and reading its text, and handing out ids.
 * The fixture tests seed a store managed by a simulated shell, call the command handlers directly,
 * and then look at three things: the answer, the section in the store, and the number of events
 * emitted. A command that changes nothing is mostly expected to answer false and emit no event,
 * and adding an address already saved is the exception.
 */
#include "store/bookmarks.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>

#include "app/command_call.h"
#include "app/handlers/handlers.h"
#include "platform/sim/sim_shell.h"
#include "store/bookmarks_file.h"
#include "store/profile_folder.h"
#include "support/command_calls.h"
#include "support/listening_chrome.h"
#include "util/json.h"

namespace qv::store {
namespace {

using platform::sim::SimShell;

// Folders and bookmarks as the tests spell them: {id, parent or folder (0: top level), position}.
struct Placed {
  std::uint64_t id;
  std::uint64_t under;
  std::uint64_t position;
  bool operator==(const Placed&) const = default;
};
// Lets a failed comparison print the placements in readable form.
std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << "{" << p.id << " in " << p.under << " at " << p.position << "}";
}

// Zero can stand for the top level because real identifiers start at 1.
FolderRef ref(std::uint64_t id) { return id == 0 ? FolderRef{} : FolderRef{id}; }

// An empty name becomes "f" and the id, so folder 7 is called "f7".
BookmarkFolder folder_record(std::uint64_t id, std::uint64_t parent, std::uint64_t position, std::string name = "") {
  return BookmarkFolder{id, name.empty() ? "f" + std::to_string(id) : name, ref(parent), 1, position};
}
Bookmark bookmark_record(std::uint64_t id, std::uint64_t in, std::uint64_t position) {
  return Bookmark{id, "https://" + std::to_string(id) + ".example/", "b" + std::to_string(id), 1, ref(in), position};
}

// Keeps the order of the vector, so comparing the result checks the stored order as well as
// parents and positions.
std::vector<Placed> placed(const std::vector<BookmarkFolder>& folders) {
  std::vector<Placed> out;
  for (const auto& f : folders) out.push_back({f.id, f.parent.value_or(0), f.position});
  return out;
}
std::vector<Placed> placed(const std::vector<Bookmark>& items) {
  std::vector<Placed> out;
  for (const auto& b : items) out.push_back({b.id, b.folder.value_or(0), b.position});
  return out;
}

TEST(NormalizeBookmarks, WalksDepthFirstAppendingEachGroupInReverse) {
  BookmarksFile section;
  section.folders = {folder_record(1, 0, 0, "A"), folder_record(2, 0, 1, "B"), folder_record(3, 1, 5, "C")};
  normalize_bookmarks(section);
  // The top-level group A, B is stored in reverse as B, A, and C follows once its parent is
  // visited. Positions still count forward, and C's 5 becomes 0 as it is alone in its folder.
  EXPECT_EQ(placed(section.folders), (std::vector<Placed>{{2, 0, 1}, {1, 0, 0}, {3, 1, 0}}));
}

TEST(NormalizeBookmarks, FlattensUnreachableFoldersToTheTopLevelAfterTheWalk) {
  BookmarksFile section;
  // 10 and 11 are each other's parent, 20 names a missing parent, and 21 hangs below 20: none can
  // be reached from the top level.
  section.folders = {folder_record(1, 0, 0), folder_record(10, 11, 0), folder_record(11, 10, 0),
                     folder_record(20, 99, 3), folder_record(21, 20, 0)};
  normalize_bookmarks(section);
  // The unreachable folders continue the top level's numbering after folder 1. Folder 21 loses its
  // parent too, although 20 exists.
  EXPECT_EQ(placed(section.folders), (std::vector<Placed>{{1, 0, 0}, {10, 0, 1}, {11, 0, 2}, {20, 0, 3}, {21, 0, 4}}));
}

TEST(NormalizeBookmarks, RenumbersBookmarksPerFolderValueKeepingMissingFolders) {
  BookmarksFile section;
  section.folders = {folder_record(1, 0, 0)};
  // Equal positions are settled by id: 4 precedes 6 at the top level and 2 precedes 5 in folder 1.
  // Folder 77 does not exist, but its bookmark keeps that value and is numbered from 0 in a group
  // of its own.
  section.items = {bookmark_record(5, 1, 9), bookmark_record(4, 0, 3), bookmark_record(3, 77, 2),
                   bookmark_record(2, 1, 9), bookmark_record(6, 0, 3)};
  normalize_bookmarks(section);
  EXPECT_EQ(placed(section.items), (std::vector<Placed>{{4, 0, 0}, {6, 0, 1}, {2, 1, 0}, {5, 1, 1}, {3, 77, 0}}));

  BookmarksFile empty;
  normalize_bookmarks(empty);
  EXPECT_TRUE(empty.items.empty() && empty.folders.empty());
}

TEST(BookmarksFileText, IsTheWholeSectionsJsonTextAndReadsBackTheSame) {
  BookmarksFile section;
  section.next_id = 42;
  // Names and titles hold what a JSON writer has to treat specially: quotes, a tab, a control
  // character, multi-byte characters and, below, bytes that are not UTF-8.
  section.folders = {folder_record(1, 0, 0, "Caf\xc3\xa9 \"quoted\""), folder_record(2, 1, 0, "tab\there\x01")};
  section.items = {bookmark_record(3, 0, 0), bookmark_record(4, 2, 1), bookmark_record(5, 9, 2)};
  section.items[0].title = "back\\slash, new\nline, bad \xff byte";
  section.items[1].url = "https://example.com/?q=\xe2\x82\xac";
  // A surrogate's and an overlong form's bytes are no UTF-8 either; DEL stands as it is.
  section.items[2].title = std::string("surrogate \xed\xa0\x80, overlong \xc0\xaf, cut \xe2\x82, del \x7f");

  for (const BookmarksFile& file : {BookmarksFile{}, section}) {
    // Builds the expected text from the single-record functions, in the key order next_id, items,
    // folders. bookmarks_file_text must match it byte for byte, so a field added to one side has
    // to be added to the other.
    Json items = Json::array();
    for (const auto& bookmark : file.items) items.push_back(bookmark_json(bookmark));
    Json folders = Json::array();
    for (const auto& folder : file.folders) folders.push_back(folder_json(folder));
    Json whole = Json::object();
    whole["next_id"] = file.next_id;
    whole["items"] = std::move(items);
    whole["folders"] = std::move(folders);
    std::string text = bookmarks_file_text(file);
    EXPECT_EQ(text, to_compact_text(whole));

    auto read = read_bookmarks_file(Json::parse(text));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->next_id, file.next_id);
    // Only ids, folders and positions are compared after reading back; titles, names and addresses
    // are not covered here.
    EXPECT_EQ(placed(read->items), placed(file.items));
    EXPECT_EQ(placed(read->folders), placed(file.folders));
  }
}

TEST(BookmarkIds, NewIdentifiersSkipEveryIdentifierInUse) {
  BookmarksFile section;
  section.next_id = 5;
  section.items = {bookmark_record(9, 0, 0), bookmark_record(6, 0, 1)};
  section.folders = {folder_record(7, 0, 0)};
  // Counting on from 5, the ids 6 and 7 are taken by a bookmark and a folder, which leaves 8. The
  // next call skips 9 and gives 10, and the counter stays at the id given out last.
  EXPECT_EQ(take_new_id(section), 8u);
  EXPECT_EQ(take_new_id(section), 10u);
  EXPECT_EQ(section.next_id, 10u);
}

// Connects a loaded store to a simulated shell, so that handlers run as they would for a command.
// Its call object is created on first use and shared by all handler calls of a test.
class Bookmarks : public store_testing::ProfileFolderTest {
 protected:
  void SetUp() override {
    ProfileFolderTest::SetUp();
    // The order matters: the store has to be loaded before the shell can manage it, and call()
    // takes its parts from the shell afterwards.
    store_ = load_store(folder());
    shell_.manage(store_);
    qv::testing::open_listening_chrome(shell_);
  }
  Store& store() { return *store_; }
  void settle() const override { store_->flush_saves(); }
  // The commands' bindings are called as the chrome of "main" would, with their arguments read.
  app::CommandCall& call() {
    if (!call_)
      call_.emplace(shell_, qv::testing::placed_parts(shell_), "bookmarks", kNoArguments, no_payload_, "main");
    return *call_;
  }
  // Replaces the whole section directly in the store. This neither writes bookmarks.json nor emits
  // an event, which the tests rely on when they check that a command did neither. With the default
  // next_id of 100, the first new record gets 101.
  void seed(std::vector<Bookmark> items, std::vector<BookmarkFolder> folders = {}, std::uint64_t next_id = 100) {
    store().bookmarks.with([&](BookmarksFile& section) {
      section = BookmarksFile{next_id, std::move(items), std::move(folders)};
    });
  }
  BookmarksFile section() { return store().bookmarks.copy(); }
  // Counts from the start of the test and is never reset, so the expected numbers add up over its
  // steps.
  std::size_t events() const { return shell_.emitted_events().size(); }
  // The ids of one folder's bookmarks in bookmark order.
  std::vector<std::uint64_t> order_in(std::uint64_t in) {
    auto items = section().items;
    sort_in_bookmark_order(items);
    std::vector<std::uint64_t> ids;
    for (const auto& b : items) {
      // Top-level bookmarks have no folder, which is what ref(0) gives, so order_in(0) lists the
      // top level.
      if (b.folder == ref(in)) ids.push_back(b.id);
    }
    return ids;
  }

 private:
  // Members are destroyed in reverse order of declaration. call_ is built from shell_ and
  // no_payload_ and therefore has to stay below both.
  SimShell shell_;
  std::shared_ptr<Store> store_;
  Json no_payload_ = Json::object();
  // Empty because the tests pass each handler its arguments as C++ parameters.
  static constexpr std::span<const app::ArgumentRule> kNoArguments{};
  std::optional<app::CommandCall> call_;  // made once the store is placed
};

TEST_F(Bookmarks, EmptySectionListsNothing) {
  EXPECT_EQ(*app::handlers::get_bookmarks(call()), Json::array());
  EXPECT_EQ(*app::handlers::get_bookmark_folders(call()), Json::array());
}

TEST_F(Bookmarks, FoldersAndBookmarksShareOneCounterFromOne) {
  set_now(500);
  auto first = app::handlers::add_bookmark(call(), "https://a/", "A", std::nullopt);
  auto made = app::handlers::create_bookmark_folder(call(), "F", std::nullopt);
  // Folder 2 is the one created just above; the bookmark gets 3 because folders use up ids as
  // well.
  auto second = app::handlers::add_bookmark(call(), "https://b/", "B", 2);
  EXPECT_EQ((*first)["id"], 1);
  EXPECT_EQ((*made)["id"], 2);
  EXPECT_EQ(to_compact_text(*second),
            R"({"id":3,"url":"https://b/","title":"B","added_at":500,"folder":2,"position":0})");
  // The file's next_id is 3, the last id given out, and not 4.
  EXPECT_EQ(
      read("bookmarks.json"),
      R"({"next_id":3,"items":[{"id":1,"url":"https://a/","title":"A","added_at":500,"folder":null,"position":0},)"
      R"({"id":3,"url":"https://b/","title":"B","added_at":500,"folder":2,"position":0}],)"
      R"("folders":[{"id":2,"name":"F","parent":null,"added_at":500,"position":0}]})");
  EXPECT_EQ(events(), 3u);
}

TEST_F(Bookmarks, StoredNextIdBehindTheRecordsNeverYieldsADuplicate) {
  seed({bookmark_record(6, 0, 0), bookmark_record(9, 0, 1)}, {}, 5);
  // The counter is at 5 and 6 is taken, so this gives 7. The folder then gets 8, and the last
  // bookmark skips 9 and gets 10.
  EXPECT_EQ((*app::handlers::add_bookmark(call(), "https://x/", "", std::nullopt))["id"], 7);
  EXPECT_EQ((*app::handlers::create_bookmark_folder(call(), "F", std::nullopt))["id"], 8);
  EXPECT_EQ((*app::handlers::add_bookmark(call(), "https://y/", "", std::nullopt))["id"], 10);
}

TEST_F(Bookmarks, AddingASavedAddressAnswersItUnchangedWritesNothingButEmits) {
  seed({bookmark_record(1, 5, 3)}, {folder_record(5, 0, 0)});
  // The new title and the top-level folder are both ignored: the stored record comes back with its
  // folder 5 and position 3.
  auto again = app::handlers::add_bookmark(call(), "https://1.example/", "Other title", std::nullopt);
  EXPECT_EQ(*again, bookmark_json(bookmark_record(1, 5, 3)));
  EXPECT_FALSE(exists("bookmarks.json"));
  EXPECT_EQ(events(), 1u);

  // Adding does not trim the address, unlike set_bookmark_url, so the trailing space makes this a
  // new bookmark.
  auto spaced = app::handlers::add_bookmark(call(), "https://1.example/ ", "", 42);  // not the same address
  EXPECT_EQ((*spaced)["id"], 101);
  EXPECT_TRUE((*spaced)["folder"].is_null());  // folder 42 does not exist
  EXPECT_EQ((*spaced)["position"], 0);
}

TEST_F(Bookmarks, RemoveLeavesAGapAndUnknownIdsChangeNothing) {
  seed({bookmark_record(1, 0, 0), bookmark_record(2, 0, 1), bookmark_record(3, 0, 2)});
  EXPECT_EQ(*app::handlers::remove_bookmark(call(), 9), Json(false));
  EXPECT_EQ(events(), 0u);
  EXPECT_EQ(*app::handlers::remove_bookmark(call(), 2), Json(true));
  // Positions 0 and 2 remain: removal leaves the other bookmarks of the folder as they are.
  EXPECT_EQ(placed(section().items), (std::vector<Placed>{{1, 0, 0}, {3, 0, 2}}));
  EXPECT_EQ(events(), 1u);

  // Reordering then renumbers the folder from zero.
  EXPECT_EQ(*app::handlers::reorder_bookmark(call(), 3, 0), Json(true));
  EXPECT_EQ(placed(section().items), (std::vector<Placed>{{3, 0, 0}, {1, 0, 1}}));
}

TEST_F(Bookmarks, RenameAndReaddressTrimAndRefuseNoChanges) {
  seed({bookmark_record(1, 0, 0), bookmark_record(2, 0, 1)});
  // The bytes after the word are U+2003, an em space, so trimming covers more than ASCII blanks.
  EXPECT_EQ(*app::handlers::rename_bookmark(call(), 1, "  Word \xE2\x80\x83"), Json(true));
  EXPECT_EQ(section().items[0].title, "Word");
  // The same name, a blank one and an unknown id each answer false and emit nothing.
  EXPECT_EQ(*app::handlers::rename_bookmark(call(), 1, "Word"), Json(false));
  EXPECT_EQ(*app::handlers::rename_bookmark(call(), 1, "   "), Json(false));
  EXPECT_EQ(*app::handlers::rename_bookmark(call(), 7, "X"), Json(false));

  set_now(777);
  EXPECT_EQ(*app::handlers::set_bookmark_url(call(), 1, "https://2.example/"), Json(false));  // bookmark 2's address
  EXPECT_EQ(*app::handlers::set_bookmark_url(call(), 1, " https://1.example/ "),
            Json(false));  // unchanged once trimmed
  EXPECT_EQ(*app::handlers::set_bookmark_url(call(), 1, " https://new.example/ "), Json(true));
  EXPECT_EQ(section().items[0].url, "https://new.example/");
  // A new address also restarts the date: added_at becomes the current time.
  EXPECT_EQ(section().items[0].added_at, 777u);
  EXPECT_EQ(section().items[1], bookmark_record(2, 0, 1));
  // One for the rename and one for the new address; the refused calls in between add none.
  EXPECT_EQ(events(), 2u);
}

TEST_F(Bookmarks, MoveGoesLastIntoAnExistingFolderOrTheTopLevel) {
  seed({bookmark_record(1, 0, 0), bookmark_record(2, 5, 0), bookmark_record(3, 5, 4)}, {folder_record(5, 0, 0)});
  EXPECT_EQ(*app::handlers::move_bookmark(call(), 1, 42), Json(false));  // no folder 42: the top level, where it is
  EXPECT_EQ(*app::handlers::move_bookmark(call(), 9, 5), Json(false));
  EXPECT_EQ(events(), 0u);
  EXPECT_EQ(*app::handlers::move_bookmark(call(), 1, 5), Json(true));
  EXPECT_EQ(order_in(5), (std::vector<std::uint64_t>{2, 3, 1}));
  // The positions 0 and 4 of folder 5 are closed up to 0 and 1, and the moved bookmark follows at
  // 2.
  EXPECT_EQ(placed(section().items), (std::vector<Placed>{{2, 5, 0}, {3, 5, 1}, {1, 5, 2}}));
  EXPECT_EQ(*app::handlers::move_bookmark(call(), 3, std::nullopt), Json(true));
  EXPECT_EQ(order_in(0), (std::vector<std::uint64_t>{3}));
}

TEST_F(Bookmarks, ReorderTakesAnInsertionPointCountedWithTheBookmarkInPlace) {
  // a = 1, b = 2, c = 3 at positions 0, 1, 2; a bookmark of another folder is never renumbered.
  struct Case {
    std::uint64_t id;
    std::uint64_t index;
    std::vector<std::uint64_t> order;  // empty: refused
  };
  // The index names a gap in the list as it stands. For bookmark 1, gaps 0 and 1 lie on either
  // side of it and change nothing, gap 2 puts it behind 2, gap 3 is the end, and 4 is past the end
  // and refused.
  const Case cases[] = {
      {1, 0, {}},        {1, 1, {}}, {1, 2, {2, 1, 3}}, {1, 3, {2, 3, 1}}, {1, 4, {}},
      {3, 0, {3, 1, 2}}, {3, 2, {}}, {3, 3, {}},        {2, 0, {2, 1, 3}}, {42, 0, {}},
  };
  for (const auto& c : cases) {
    // Seeded anew for each case, as an accepted move would change the starting order of the next.
    seed({bookmark_record(1, 0, 0), bookmark_record(2, 0, 1), bookmark_record(3, 0, 2), bookmark_record(4, 9, 7)},
         {folder_record(9, 0, 0)});
    auto answer = app::handlers::reorder_bookmark(call(), c.id, c.index);
    EXPECT_EQ(*answer, Json(!c.order.empty())) << c.id << " to " << c.index;
    if (c.order.empty()) continue;
    EXPECT_EQ(order_in(0), c.order) << c.id << " to " << c.index;
    auto items = section().items;
    for (const auto& b : items) {
      // Bookmark 4 is the only one in a folder, and its position 7 shows that the other folder was
      // left alone.
      if (b.folder) EXPECT_EQ(b.position, 7u);
      else
        EXPECT_EQ(b.position,
                  static_cast<std::uint64_t>(std::find(c.order.begin(), c.order.end(), b.id) - c.order.begin()));
    }
  }
}

TEST_F(Bookmarks, FolderNamesAreTrimmedThenCutOnCreationOnly) {
  const std::string letters(200, 'x');
  // The space is character 120 of 121. Since the name is trimmed before it is cut, the cut leaves
  // that space at the end, as the matching case expects.
  std::string space_at_120 = std::string(119, 'y') + " z";
  struct Case {
    std::string given;
    std::string stored;
  };
  const Case cases[] = {
      {"   ", "New folder"},
      {"", "New folder"},
      {"  Work  ", "Work"},
      {letters, std::string(120, 'x')},
      {"  " + space_at_120, std::string(119, 'y') + " "},
      {std::string(130, 'a') + "\xC3\xA9", std::string(120, 'a')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ((*app::handlers::create_bookmark_folder(call(), c.given, std::nullopt))["name"], c.stored) << c.given;
  }
  // Folder 999 does not exist, so the new folder is made at the top level.
  auto id = (*app::handlers::create_bookmark_folder(call(), "short", 999))["id"].get<std::uint64_t>();
  EXPECT_TRUE(section().folders.back().parent == std::nullopt);
  // Renaming does not cut: all 200 letters are stored, where creation would keep 120.
  EXPECT_EQ(*app::handlers::rename_bookmark_folder(call(), id, letters), Json(true));
  EXPECT_EQ(section().folders.back().name, letters);
  EXPECT_EQ(*app::handlers::rename_bookmark_folder(call(), id, " " + letters), Json(false));
  EXPECT_EQ(*app::handlers::rename_bookmark_folder(call(), id, "\t"), Json(false));
}

TEST_F(Bookmarks, DeletingAFolderMovesItsContentsUpOneLevel) {
  // Top level X (1, pos 0), D (2, pos 1), Y (3, pos 2); D holds folders E (4), F (5) and bookmark 10.
  seed({bookmark_record(10, 2, 0), bookmark_record(11, 0, 0)},
       {folder_record(1, 0, 0, "X"), folder_record(2, 0, 1, "D"), folder_record(3, 0, 2, "Y"),
        folder_record(4, 2, 0, "E"), folder_record(5, 2, 1, "F")});
  EXPECT_EQ(*app::handlers::delete_bookmark_folder(call(), 99), Json(false));
  EXPECT_EQ(*app::handlers::delete_bookmark_folder(call(), 2), Json(true));
  auto folders = section().folders;
  // The stored order is not the display order, so the copy is sorted before its positions are
  // compared.
  sort_in_folder_order(folders);
  // E and F take over D's place between X and Y: they get 1 and 2, and Y moves from 2 to 3.
  EXPECT_EQ(placed(folders), (std::vector<Placed>{{1, 0, 0}, {4, 0, 1}, {5, 0, 2}, {3, 0, 3}}));
  EXPECT_EQ(order_in(0), (std::vector<std::uint64_t>{10, 11}));  // same old position 0: ties by id
  EXPECT_EQ(events(), 1u);
}

TEST_F(Bookmarks, FolderMovesIntoItselfOrBelowAreRefused) {
  // A (1) holds B (2), which holds C (3); D (4) is top level.
  seed({}, {folder_record(1, 0, 0), folder_record(2, 1, 0), folder_record(3, 2, 0), folder_record(4, 0, 1)});
  // The pairs are: into itself, into a child, into a grandchild, into a folder that does not
  // exist, to the top level where it already is, an unknown folder, and into the parent it already
  // has.
  const std::pair<std::uint64_t, FolderRef> refused[] = {
      {1, 1}, {1, 2}, {1, 3}, {1, 77}, {1, std::nullopt}, {99, 4}, {2, 1},
  };
  for (const auto& [id, parent] : refused) {
    EXPECT_EQ(*app::handlers::move_bookmark_folder(call(), id, parent), Json(false)) << id;
  }
  EXPECT_EQ(events(), 0u);

  // C needs no change of its own: its parent is still B, so it moves along to D.
  EXPECT_EQ(*app::handlers::move_bookmark_folder(call(), 2, 4), Json(true));
  auto folders = section().folders;
  sort_in_folder_order(folders);
  // Folder order groups by parent, so C, below 2, comes before B, which is now below 4.
  EXPECT_EQ(placed(folders), (std::vector<Placed>{{1, 0, 0}, {4, 0, 1}, {3, 2, 0}, {2, 4, 0}}));
  EXPECT_EQ(*app::handlers::move_bookmark_folder(call(), 3, std::nullopt), Json(true));
  EXPECT_EQ(events(), 2u);
}

TEST_F(Bookmarks, FolderMoveEndsEvenWhenTheLoadedParentsLoop) {
  // 10 and 11 name each other; 1 is a well-formed top-level folder.
  seed({}, {folder_record(1, 0, 0), folder_record(10, 11, 0), folder_record(11, 10, 0)});
  // Climbing from 10 goes to 11 and back to 10 without reaching the top level. The check for
  // "below itself" has to stop anyway, and the move is refused.
  EXPECT_EQ(*app::handlers::move_bookmark_folder(call(), 1, 10), Json(false));
  // Folder 1 is at the top level, so this move is allowed, and it breaks the loop: 11 is below 10,
  // which is now below 1.
  EXPECT_EQ(*app::handlers::move_bookmark_folder(call(), 10, 1), Json(true));
}

}  // namespace
}  // namespace qv::store
