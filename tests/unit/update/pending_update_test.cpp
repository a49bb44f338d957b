/*
 * Checks the file side of installing an update: the record that carries an install over to the
 * next start, the swap of the executable, the durable write of a staged file and the relaunch. The
 * HandOver tests write a record, complete it against a small stand-alone executable file and then
 * look at the callback count and at which files remain. The other tests compare texts and paths or
 * work on real files in a fresh temporary folder.
 */
#include "update/pending_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_folder.h"
#include "util/crypto/sha256.h"

namespace qv::update {
namespace {

using qv::testing::read_text;
using qv::testing::TempFolder;
using qv::testing::write_text;

// The text is compared byte for byte, so a changed member order or added spacing fails here even
// if the reader would still accept it.
TEST(PendingUpdate, WritesCompactInMemberOrder) {
  PendingUpdate record{*parse_version("1.4.0"), std::string(64, 'a'), "/opt/q/quorvane.old",
                       "/d/updates/quorvane-1.4.0.new"};
  EXPECT_EQ(write_pending_update_text(record),
            R"({"version":"1.4.0","sha256":")" + std::string(64, 'a') +
                R"(","old_path":"/opt/q/quorvane.old","pending_path":"/d/updates/quorvane-1.4.0.new"})");
}

// Members may come in any order and unknown ones are ignored, while a missing or repeated member,
// a two-number version or text after the closing brace makes the record unreadable. The array form
// is accepted when all four values are there in writing order.
TEST(PendingUpdate, ReaderTable) {
  struct Case {
    const char* text;
    bool readable;
  } cases[] = {
      {R"({"version":"v1.2.3","sha256":"s","old_path":"o","pending_path":"p"})", true},
      {R"({"pending_path":"p","x":[1],"old_path":"o","sha256":"s","version":"1.2.3"})", true},
      {R"(["1.2.3","s","o","p"])", true},
      {R"(["1.2.3","s","o"])", false},
      {R"({"version":"1.2","sha256":"s","old_path":"o","pending_path":"p"})", false},
      {R"({"version":"1.2.3","sha256":"s","old_path":"o"})", false},
      {R"({"version":"1.2.3","sha256":"s","sha256":"s","old_path":"o","pending_path":"p"})", false},
      {R"({"version":"1.2.3","sha256":"s","old_path":"o","pending_path":"p"} x)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_pending_update(c.text).ok(), c.readable) << c.text;
}

// Sets up an executable of known bytes and its digest. The data folder gets a path but is not
// created, so a test can also see what happens before any update was ever recorded.
class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    executable_ = folder_ / "bin/quorvane";
    write_text(executable_, "new executable bytes");
    data_ = folder_ / "data";
    digest_ = crypto::to_hex(crypto::sha256(std::string_view("new executable bytes")));
  }

  // The values are pasted into the JSON without escaping, so they must hold no quotes or
  // backslashes.
  void write_record(const std::string& sha256, const std::string& old_path, const std::string& pending_path,
                    const std::string& version = "1.4.0") {
    write_text(pending_record_path(data_), R"({"version":")" + version + R"(","sha256":")" + sha256 +
                                               R"(","old_path":")" + old_path + R"(","pending_path":")" + pending_path +
                                               R"("})");
  }

  // Returns how often the install was reported as completed: 1 for a match, 0 when nothing was
  // done. The version passed to the callback is kept in `installed_` for the test to compare.
  int run() {
    int recorded = 0;
    complete_pending_update(data_, executable_, [&](const Version& version, const std::string& sha256) {
      ++recorded;
      installed_ = version_text(version);
      EXPECT_EQ(sha256, digest_);
    });
    return recorded;
  }

  TempFolder folder_;
  std::filesystem::path executable_;
  std::filesystem::path data_;
  std::string digest_;
  std::string installed_;
};

// When the executable's digest equals the recorded one, the install is reported once and the
// previous executable, the download and the record are all removed. Each round writes these files
// again because the round before deleted them.
TEST_F(HandOver, MatchingDigestRecordsAndRemovesTheInstallsFiles) {
  // The download staged beside the executable, and where earlier builds kept it.
  for (const auto& download : {folder_ / "bin/quorvane-1.4.0.new", data_ / "updates/quorvane-1.4.0.new"}) {
    const auto old_path = folder_ / "bin/quorvane.old";
    write_text(old_path, "previous");
    write_text(download, "left over");
    write_record(digest_, old_path.string(), download.string());
    EXPECT_EQ(run(), 1) << download;
    EXPECT_EQ(installed_, "1.4.0");
    EXPECT_FALSE(std::filesystem::exists(old_path)) << download;
    EXPECT_FALSE(std::filesystem::exists(download)) << download;
    EXPECT_FALSE(std::filesystem::exists(pending_record_path(data_))) << download;
    EXPECT_EQ(read_text(executable_), "new executable bytes");
  }
}

// Without a match the record and the old executable must both survive, and a first start must not
// create the data folder as a side effect.
TEST_F(HandOver, NothingHappensWithoutAMatch) {
  EXPECT_EQ(run(), 0);  // no updates folder at all
  EXPECT_FALSE(std::filesystem::exists(data_));
  const auto old_path = folder_ / "bin/quorvane.old";
  write_text(old_path, "previous");
  std::string upper = digest_;
  // The digest comparison is exact: the same hex digits in capitals count as a different digest.
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  for (const std::string& sha : {upper, std::string(64, '0')}) {
    write_record(sha, old_path.string(), "");
    EXPECT_EQ(run(), 0) << sha;
    EXPECT_TRUE(std::filesystem::exists(pending_record_path(data_)));
    EXPECT_TRUE(std::filesystem::exists(old_path));
  }
  // The digest is right this time, so the two-number version alone keeps the record from being
  // completed.
  write_record(digest_, old_path.string(), "", "1.4");  // unreadable version
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(std::filesystem::exists(pending_record_path(data_)));
}

// The paths in a record are plain text from a file, so a matching digest does not license deleting
// whatever they name. The install is still reported and the record removed; just the named files
// stay.
TEST_F(HandOver, RemovesOnlyTheExactFilesOfAnInstall) {
  // A record that names a folder, a file elsewhere and a link: none of them is touched.
  const auto folder = folder_ / "precious";
  write_text(folder / "keep.txt", "mine");
  const auto elsewhere = folder_ / "elsewhere.txt";
  write_text(elsewhere, "mine too");
  write_record(digest_, folder.string(), elsewhere.string());
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "keep.txt"));
  EXPECT_TRUE(std::filesystem::exists(elsewhere));
  EXPECT_FALSE(std::filesystem::exists(pending_record_path(data_)));

  // The expected ".old" path, but as a link to another file: the link stays, and so does its target.
  const auto old_path = folder_ / "bin/quorvane.old";
  ASSERT_EQ(::symlink(elsewhere.c_str(), old_path.c_str()), 0);
  write_record(digest_, old_path.string(), "");
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(old_path));
  EXPECT_EQ(read_text(elsewhere), "mine too");
}

// The swap takes two renames: the executable moves to the old path, then the staged file takes its
// place. With `missing.new` absent the second one fails, and the first must be undone or no
// executable would be left under its name.
TEST(SwapExecutable, MovesBackWhenTheSecondRenameFails) {
  TempFolder folder;
  const auto executable = folder / "quorvane";
  write_text(executable, "old");
  const auto old_path = folder / "quorvane.old";
  Status swapped = swap_executable(executable, folder / "missing.new", old_path);
  EXPECT_FALSE(swapped);
  EXPECT_EQ(read_text(executable), "old");
  EXPECT_FALSE(std::filesystem::exists(old_path));

  write_text(folder / "quorvane-2.0.0.new", "new");
  // A leftover at the old path must not block the next install. It is overwritten, so after the
  // swap the old path holds "old", the executable that was just replaced.
  write_text(old_path, "stale old from an unfinished install");
  ASSERT_TRUE(swap_executable(executable, folder / "quorvane-2.0.0.new", old_path));
  EXPECT_EQ(read_text(executable), "new");
  EXPECT_EQ(read_text(old_path), "old");
  restore_previous_executable(executable, old_path);
  EXPECT_EQ(read_text(executable), "old");
}

// Writing through the link would overwrite a file outside the update's control. The link itself is
// replaced by a regular file and its target keeps its text.
TEST(WriteFileDurably, ReplacesALinkRatherThanWritingThroughIt) {
  TempFolder folder;
  const auto target = folder / "someone's file";
  write_text(target, "theirs");
  const auto path = folder / "quorvane-2.0.0.new";
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  ASSERT_TRUE(write_file_durably(path, "staged", 0750));
  EXPECT_EQ(read_text(target), "theirs");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(read_text(path), "staged");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u);  // whatever the creation mask
  // A folder that cannot take the file: an error, and nothing is left.
  Status refused = write_file_durably(folder / "missing/file", "x", 0600);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error(), "No such file or directory");
}

TEST(Relaunch, StartsTheExecutableAloneTellingItWhichProcessItReplaces) {
  TempFolder folder;
  const auto program = folder / "quorvane";
  const auto out = folder / "out.txt";
  // The script writes its argument count and the value of the relaunch variable, so one line of
  // output shows both that no arguments were passed and which process id was handed over.
  write_text(program, "#!/bin/sh\necho \"$# $" + std::string(kRelaunchVariable) + "\" > '" + out.string() + "'\n");
  ::chmod(program.c_str(), 0700);
  ASSERT_TRUE(relaunch_executable(program));
  // Waits up to 200 × 20 ms, about four seconds. The shell creates the output file before `echo`
  // fills it, so the file's existence does not yet mean its text is there; the extra pause covers
  // that gap.
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) ::usleep(20000);
  ::usleep(50000);
  EXPECT_EQ(read_text(out), "0 " + std::to_string(::getpid()) + "\n");
  // A program that cannot be started is reported to the caller as an error, not lost in the child
  // process.
  Status missing = relaunch_executable(folder / "gone");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

// The staged file is named after the version and placed in the executable's folder, whereas the
// old path appends `.old` to the executable's own name. A version can parse and still be unfit for
// a file name: `1.4.0-../../x` would climb out of the folder, and a blank is refused too.
TEST(PendingUpdate, FileNamesComeFromValidatedVersionsOnly) {
  EXPECT_EQ(download_path("/d", *parse_version("1.4.0-preview.2")), "/d/updates/quorvane-1.4.0-preview.2.new");
  EXPECT_EQ(staged_executable_path("/opt/q/browser.bin", *parse_version("1.4.0-preview.2")),
            "/opt/q/quorvane-1.4.0-preview.2.new");
  EXPECT_EQ(old_executable_path("/opt/q/browser.bin"), "/opt/q/browser.bin.old");
  EXPECT_TRUE(version_names_a_file(*parse_version("1.4.0-preview.2")));
  EXPECT_FALSE(version_names_a_file(*parse_version("1.4.0-../../x")));
  EXPECT_FALSE(version_names_a_file(*parse_version("1.4.0-a b")));
}

}  // namespace
}  // namespace qv::update
