// Writing a file the person chose: replaced only whole, links kept, no name of theirs taken.
#include "util/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_folder.h"

namespace qv {
namespace {

TEST(WriteWholeFile, ReplacesAnExistingFileWholeAndKeepsItsMode) {
  qv::testing::TempFolder folder;
  auto target = folder / "page.html";
  qv::testing::write_text(target, "an older and much longer document");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(write_whole_file(target, "new").ok());
  EXPECT_EQ(qv::testing::read_text(target), "new");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

  // A failure leaves the old file as it was and no temporary file behind.
  auto into_folder = folder / "a folder";
  std::filesystem::create_directory(into_folder);
  auto failed = write_whole_file(into_folder, "x");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Is a directory");
  auto missing = write_whole_file(folder / "no such folder" / "page.html", "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);

  // A link is written through to its file.
  auto link = folder / "link.html";
  std::filesystem::create_symlink(target, link);
  ASSERT_TRUE(write_whole_file(link, "through").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(qv::testing::read_text(target), "through");
}

}  // namespace
}  // namespace qv
