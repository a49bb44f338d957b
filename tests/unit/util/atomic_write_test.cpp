/*
 * Checks atomic JSON writes on real scratch folders: a test writes through the function and then
 * looks at what is left on disk. The target and its ".tmp" sibling are inspected together, because
 * the text goes to the sibling first and is then renamed over the target. Failures are provoked by
 * putting folders where a file is needed. The remaining tests cover write order by generation, the
 * temporary name and the removal of leftovers.
 */
#include "util/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_folder.h"

namespace qv {
namespace {

using qv::testing::read_text;
using qv::testing::TempFolder;
using qv::testing::write_text;

TEST(AtomicWrite, CreatesFoldersWritesPrivatelyAndLeavesNoTemporaryFile) {
  TempFolder folder;
  auto target = folder / "profile/settings.json";
  ASSERT_TRUE(write_json_atomically(target, "{\"a\":1}").ok());
  EXPECT_EQ(read_text(target), "{\"a\":1}");
  EXPECT_FALSE(std::filesystem::exists(folder / "profile/settings.json.tmp"));
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits, so only permissions are compared: 0600 lets the owner alone
  // read and write, and 0700 below adds the search right a folder needs.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((folder / "profile").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(AtomicWrite, ReplacesWholeAndReusesALeftoverTemporaryFile) {
  TempFolder folder;
  auto target = folder / "history.json";
  write_text(target, "old old old old");
  // The new text is empty, so a leftover that was reused without being truncated would show up in
  // the target.
  write_text(folder / "history.json.tmp", "leftover from a crash, longer than the new text");
  ASSERT_TRUE(write_json_atomically(target, "").ok());
  EXPECT_EQ(read_text(target), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "history.json.tmp"));
}

TEST(AtomicWrite, AFailedWriteLeavesTheOldFileWhole) {
  TempFolder folder;
  auto target = folder / "bookmarks.json";
  write_text(target, "precious");
  // The temporary file cannot be opened for writing when a folder stands in its place.
  std::filesystem::create_directories(folder / "bookmarks.json.tmp/blocker");
  EXPECT_FALSE(write_json_atomically(target, "new").ok());
  EXPECT_EQ(read_text(target), "precious");
}

TEST(AtomicWrite, AFailedRenameLeavesTheOldFileWholeAndNoTemporaryFile) {
  TempFolder folder;
  // A folder in the target's place cannot be replaced by a file.
  std::filesystem::create_directories(folder / "settings.json/inside");
  // Here the temporary file can be written and only the final rename fails, so the failure path
  // has to remove that file itself.
  EXPECT_FALSE(write_json_atomically(folder / "settings.json", "{}").ok());
  EXPECT_TRUE(std::filesystem::is_directory(folder / "settings.json/inside"));
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.json.tmp"));
}

TEST(AtomicWrite, AnOlderCopyNeverReplacesANewerOne) {
  TempFolder folder;
  auto target = folder / "closed.json";
  WriteGeneration older = next_write_generation(target);
  WriteGeneration newer = next_write_generation(target);
  ASSERT_TRUE(write_json_atomically(target, "newer", newer).ok());
  // Being overtaken by a newer generation is not an error: the call answers ok and leaves the file
  // alone.
  ASSERT_TRUE(write_json_atomically(target, "older", older).ok());
  EXPECT_EQ(read_text(target), "newer");
}

TEST(AtomicWrite, TemporaryPathReplacesTheExtension) {
  // The suffix goes after the whole name, so ".json" stays in front of ".tmp".
  EXPECT_EQ(temporary_path_for("/d/settings.json"), std::filesystem::path("/d/settings.json.tmp"));
  EXPECT_EQ(temporary_path_for("/d/run.json"), std::filesystem::path("/d/run.json.tmp"));
}

TEST(AtomicWrite, AStartRemovesOnlyTheTemporaryFilesOfItsOwnNames) {
  TempFolder folder;
  TempFolder elsewhere;
  write_text(folder / "settings.json.tmp", "{\"half");
  write_text(folder / ".window-state.json.tmp", "");
  write_text(folder / "settings.json", "{}");
  // No name in the list below leads to this temporary file, so it has to survive although its
  // suffix matches.
  write_text(folder / "notes.json.tmp", "the person's own");
  std::filesystem::create_directories(folder / "history.json.tmp");  // a folder is never ours
  write_text(elsewhere / "target", "kept");
  std::filesystem::create_symlink(elsewhere / "target", folder / "bookmarks.json.tmp");

  const std::string_view names[] = {"settings.json", ".window-state.json", "history.json", "bookmarks.json",
                                    "closed.json"};
  remove_stale_temporaries(folder.path(), names);

  EXPECT_FALSE(std::filesystem::exists(folder / "settings.json.tmp"));
  EXPECT_FALSE(std::filesystem::exists(folder / ".window-state.json.tmp"));
  // is_symlink looks at the link itself instead of following it to "target".
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "bookmarks.json.tmp"));
  EXPECT_EQ(read_text(elsewhere / "target"), "kept");  // the link went, not what it named
  EXPECT_EQ(read_text(folder / "settings.json"), "{}");
  EXPECT_EQ(read_text(folder / "notes.json.tmp"), "the person's own");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "history.json.tmp"));
}

}  // namespace
}  // namespace qv
