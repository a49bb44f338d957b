/*
 * Finds the "Bookmarks" files of the browsers listed in kBrowserFolders and describes those that
 * hold something to import. scan_browser_bookmarks goes through the table, gets the profile
 * folders from find_profile_folders, then reads and parses each file to count its entries. File
 * system checks use error codes, so a folder that is missing or cannot be read shortens the list
 * and does not end the scan.
 */
#include "store/browser_bookmarks.h"

#include <algorithm>

#include "store/bookmark_import.h"
#include "util/environment.h"
#include "util/text.h"

namespace qv::store {
namespace {

namespace fs = std::filesystem;

bool holds_bookmarks_file(const fs::path& folder) {
  std::error_code failure;
  return fs::is_regular_file(folder / "Bookmarks", failure);
}

std::vector<fs::path> subfolders(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code failure;
  fs::directory_iterator entries(folder, failure);
  if (failure) return found;
  // Advanced with increment because ++ would throw on an error; a failure part way keeps the
  // folders found so far.
  for (auto entry = entries; entry != fs::directory_iterator(); entry.increment(failure)) {
    if (failure) break;
    std::error_code kind_failure;
    if (entry->is_directory(kind_failure) && !kind_failure) found.push_back(entry->path());
  }
  return found;
}

}  // namespace

std::vector<fs::path> find_profile_folders(const fs::path& browser_folder) {
  std::vector<fs::path> profiles;
  for (const fs::path& first : subfolders(browser_folder)) {
    if (holds_bookmarks_file(first)) {
      profiles.push_back(first);
      // A folder that is itself a profile is not searched further, so a "Bookmarks" file deeper
      // inside it is not listed.
      continue;
    }
    for (const fs::path& second : subfolders(first)) {
      if (holds_bookmarks_file(second)) profiles.push_back(second);
    }
  }
  std::sort(profiles.begin(), profiles.end());  // path order compares component by component
  return profiles;
}

std::vector<FoundBookmarksFile> scan_browser_bookmarks() {
  std::vector<FoundBookmarksFile> found;
  auto config = config_home();
  if (!config) return found;
  for (const BrowserFolder& row : kBrowserFolders) {
    fs::path browser_folder = *config / fs::path(row.folder);
    std::error_code failure;
    if (!fs::is_directory(browser_folder, failure)) continue;
    for (const fs::path& profile : find_profile_folders(browser_folder)) {
      fs::path file = profile / "Bookmarks";
      std::string path = file.string();
      // A path that cannot be shown as text could not be listed and chosen again, so it is left out.
      if (!is_valid_utf8(path)) continue;
      // A file too large to import is not offered.
      if (auto size = fs::file_size(file, failure); !failure && size > kMaxImportFileBytes) continue;
      // Reading comes after the path and size checks, so a file already ruled out is never loaded.
      auto text = read_file(file);
      if (!text) continue;
      auto entries = parse_bookmarks_file(*text);
      // The whole file is parsed just to get the count, and a file with no entries is not offered.
      if (!entries || entries->empty()) continue;
      std::string name = profile.filename().string();
      found.push_back(FoundBookmarksFile{std::string(row.browser), name.empty() ? "Default" : name, path,
                                         static_cast<std::uint64_t>(entries->size())});
    }
  }
  return found;
}

Json found_bookmarks_json(const std::vector<FoundBookmarksFile>& found) {
  Json list = Json::array();
  for (const auto& file : found) {
    list.push_back(
        Json{{"browser", file.browser}, {"profile", file.profile}, {"path", file.path}, {"count", file.count}});
  }
  return list;
}

}  // namespace qv::store
