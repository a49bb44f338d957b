// The destination rule: names from servers reduced to safe base names, no overwriting, and the
// folder chosen from the setting, the desktop's folder or the home folder.
#include "page/download_folder.h"

#include <gtest/gtest.h>

#include <set>

#include "support/temp_folder.h"

namespace qv::page {
namespace {

// Whatever follows the last slash or backslash is kept, so "../../evil.sh" gives "evil.sh" and
// "dir/" leaves nothing and falls back to "download". Control characters vanish, the two-byte
// U+0085 included, while valid UTF-8 passes and a stray byte turns into an underscore.
TEST(DownloadFolder, SuggestedNamesBecomeSafeBaseNames) {
  struct Case {
    std::string suggested;
    std::string safe;
  };
  for (const Case& c : {
           Case{"report.pdf", "report.pdf"},
           Case{"../x", "x"},
           Case{"../../evil.sh", "evil.sh"},
           Case{"a/b", "b"},
           Case{"a\\b", "b"},
           Case{".bashrc", "bashrc"},
           Case{"..", "download"},
           Case{"", "download"},
           Case{"dir/", "download"},
           Case{" name. ", "name"},
           Case{"a\x01\nb\x7f.txt", "ab.txt"},
           Case{"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
           Case{"bad\xff.txt", "bad_.txt"},
           Case{"tab\xc2\x85x", "tabx"},
       }) {
    EXPECT_EQ(safe_download_name(c.suggested), c.safe) << c.suggested;
  }
}

TEST(DownloadFolder, ALongNameIsCutOnACharacterBoundaryKeepingItsExtension) {
  std::string stem;
  for (int i = 0; i < 150; ++i) stem += "\xc3\xa9";  // 300 bytes
  auto safe = safe_download_name(stem + ".zip");
  EXPECT_LE(safe.size(), kDownloadNameLimit);
  EXPECT_EQ(safe.substr(safe.size() - 4), ".zip");
  // The extension takes four bytes and each é two, so an even size means the stem was cut between
  // characters.
  EXPECT_EQ(safe.size() % 2, 0u) << "an é was split";
}

TEST(DownloadFolder, ATakenNameGetsTheFirstFreeNumber) {
  std::set<std::filesystem::path> taken = {"/d/a.txt", "/d/a (1).txt", "/d/plain"};
  auto is_taken = [&](const std::filesystem::path& path) { return taken.count(path) != 0; };
  // "a (1).txt" is taken too, so the count goes on to 2. The number goes before the extension, or
  // at the end when there is none.
  EXPECT_EQ(free_download_path("/d", "a.txt", is_taken), "/d/a (2).txt");
  EXPECT_EQ(free_download_path("/d", "plain", is_taken), "/d/plain (1)");
  EXPECT_EQ(free_download_path("/d", "new.txt", is_taken), "/d/new.txt");
}

TEST(DownloadFolder, TheFolderComesFromTheSettingThenTheDesktopThenHome) {
  qv::testing::TempFolder temp;
  auto root = temp.path();
  // No directory can be made beneath a regular file, which is what makes the "setting under a
  // file" and "unusable" choices fail.
  qv::testing::write_text(root / "file", "x");
  struct Case {
    std::string name;
    FolderChoice choice;
    std::optional<std::filesystem::path> folder;
  };
  // A choice that is relative or cannot be made is passed over for the next one; an error comes
  // back only when none is left.
  for (const Case& c : {
           Case{"setting", {(root / "set" / "deep").string(), root / "xdg", root}, root / "set" / "deep"},
           Case{"relative setting", {"relative", root / "xdg", root}, root / "xdg"},
           Case{"setting under a file", {(root / "file" / "in").string(), root / "xdg", root}, root / "xdg"},
           Case{"no setting", {std::nullopt, root / "xdg", root}, root / "xdg"},
           Case{"home", {std::nullopt, std::nullopt, root / "home"}, root / "home" / "Downloads"},
           Case{"nothing", {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
           Case{"unusable", {std::nullopt, root / "file" / "x", std::nullopt}, std::nullopt},
       }) {
    auto folder = download_folder(c.choice);
    ASSERT_EQ(folder.ok(), c.folder.has_value()) << c.name;
    if (c.folder) {
      EXPECT_EQ(*folder, *c.folder) << c.name;
      // None of these folders existed beforehand, so download_folder must have made it, parents
      // included.
      EXPECT_TRUE(std::filesystem::is_directory(*folder)) << c.name;
    }
  }
}

}  // namespace
}  // namespace qv::page
