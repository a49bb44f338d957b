// The downloads list as the chrome reads and prunes it, and the file it keeps.
#include <gtest/gtest.h>

#include "platform/sim/sim_shell.h"
#include "store/downloads.h"
#include "store/profile_folder.h"
#include "support/listening_chrome.h"

namespace qv::store {
namespace {

// The store sits in a shared_ptr so that a test can write a file first and then load the folder
// again into the same member. TearDown flushes whichever store is current before the base fixture
// tears down, so no save is left pending at that point.
class DownloadList : public store_testing::ProfileFolderTest {
 protected:
  void SetUp() override {
    ProfileFolderTest::SetUp();
    store = load_store(folder());
    qv::testing::open_listening_chrome(shell);
  }
  void settle() const override { store->flush_saves(); }
  void TearDown() override {
    store->flush_saves();
    ProfileFolderTest::TearDown();
  }

  std::shared_ptr<Store> store;
  platform::sim::SimShell shell;
};

TEST_F(DownloadList, ANewProfileHasNoListAndNoFileUntilTheFirstChange) {
  EXPECT_EQ(*get_downloads(*store), Json::array());
  EXPECT_FALSE(exists("downloads.json"));
  clear_downloads(*store);
  EXPECT_EQ(read("downloads.json"), R"({"next_id":0,"items":[]})");
}

// With ids 1 to 501 and room for 500 records, the oldest goes: the front is 2 and the back 501.
// Clearing drops the records but not the counter, so the next id is 502 and not 1.
TEST_F(DownloadList, TheListKeepsTheNewest500AndIdsNeverComeBack) {
  set_now(42);
  for (int i = 1; i <= 501; ++i) add_download(*store, "u" + std::to_string(i), "f", "/d/f");
  auto records = snapshot_downloads(*store);
  ASSERT_EQ(records.size(), 500u);
  EXPECT_EQ(records.front().id, 2u);
  EXPECT_EQ(records.back().id, 501u);
  EXPECT_EQ(records.back().startedAt, 42u);
  clear_downloads(*store);
  EXPECT_EQ(add_download(*store, "u", "f", "/d/f"), 502u);
  // "next_id" holds the last id handed out, not the next free one, which is why 502 stands both
  // there and in the record.
  EXPECT_NE(read("downloads.json").find(R"({"next_id":502,"items":[{"id":502,)"), std::string::npos);
}

// Two records share id 1. The first call removes both and answers true, the second finds none and
// answers false, and only "c" is left.
TEST_F(DownloadList, RemoveTakesEveryRecordWithTheId) {
  write("downloads.json", R"({"next_id":3,"items":[)"
                          R"({"id":1,"url":"u","fileName":"a","path":"/a","startedAt":1,"state":"done"},)"
                          R"({"id":1,"url":"u","fileName":"b","path":"/b","startedAt":2,"state":"done"},)"
                          R"({"id":3,"url":"u","fileName":"c","path":"/c","startedAt":3,"state":"done"}]})");
  store = load_store(folder());
  EXPECT_EQ(*remove_download(*store, 1), true);
  EXPECT_EQ(*remove_download(*store, 1), false);
  ASSERT_EQ(snapshot_downloads(*store).size(), 1u);
  EXPECT_EQ(snapshot_downloads(*store)[0].fileName, "c");
}

// The record has no "path", which makes the whole list count as damaged. The stored counter of 3
// is dropped with it, so the first new id is 1, and the old text moves to a name ending in the
// current time, 77.
TEST_F(DownloadList, ADamagedFileIsKeptAsideBeforeTheFirstWrite) {
  const std::string damaged =
      R"({"next_id":3,"items":[{"id":1,"url":"u","fileName":"a","startedAt":1,"state":"done"}]})";
  write("downloads.json", damaged);
  set_now(77);
  store = load_store(folder());
  EXPECT_TRUE(snapshot_downloads(*store).empty());
  EXPECT_EQ(add_download(*store, "u", "f", "/d/f"), 1u);
  EXPECT_EQ(read("downloads.json.corrupt-77"), damaged);
}

// Once cancelled, a record ignores later calls: both mark functions answer false, the late failure
// text is not kept, and a move back to Running has no effect.
TEST_F(DownloadList, FinalStatesNeverChange) {
  auto id = add_download(*store, "u", "f", "/d/f");
  set_download_state(*store, id, DownloadState::Cancelled);
  EXPECT_FALSE(mark_download_done(*store, id, 5, 5));
  EXPECT_FALSE(mark_download_failed(*store, id, "late"));
  set_download_state(*store, id, DownloadState::Running);
  auto record = snapshot_downloads(*store)[0];
  EXPECT_EQ(record.state, DownloadState::Cancelled);
  EXPECT_EQ(record.failure, std::nullopt);
  EXPECT_TRUE(record.finishedAt.has_value());
}

// Only a wholly blank value becomes none. Spaces around a real path are part of it and come back
// untrimmed.
TEST_F(DownloadList, TheFolderSettingStoresBlankAsNone) {
  EXPECT_EQ(set_download_dir(*store, " \t"), std::nullopt);
  EXPECT_EQ(set_download_dir(*store, " /with space "), " /with space ");
  EXPECT_EQ(*get_download_dir(*store), " /with space ");
  EXPECT_EQ(*clear_download_dir(*store), nullptr);
  EXPECT_EQ(*get_download_dir(*store), nullptr);
}

}  // namespace
}  // namespace qv::store
