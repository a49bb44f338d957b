// Other browsers' "Bookmarks" files in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), found by a fixed table of browser folders and one or two profile levels below each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace qv::store {

struct FoundBookmarksFile {
  std::string browser;
  std::string profile;  // the profile folder's name ("Default", "Profile 1")
  std::string path;     // the file's full path; the same text lists it and picks it for import
  std::uint64_t count = 0;

  bool operator==(const FoundBookmarksFile&) const = default;
};

struct BrowserFolder {
  std::string_view browser;
  std::string_view folder;  // below the configuration folder
};

// The browsers searched, in search order.
inline constexpr BrowserFolder kBrowserFolders[] = {
    {"Google Chrome", "google-chrome"},
    {"Microsoft Edge", "microsoft-edge"},
    {"Brave", "BraveSoftware/Brave-Browser"},
    {"Vivaldi", "vivaldi"},
    {"Chromium", "chromium"},
    {"Opera", "opera"},
};

// The profile folders of one browser folder, sorted by path: each folder directly below it that holds
// a regular file "Bookmarks"; a folder without one is looked into once more. A "Bookmarks" file in the
// browser folder itself is not taken. What cannot be listed is skipped.
std::vector<std::filesystem::path> find_profile_folders(const std::filesystem::path& browser_folder);

// Every profile's "Bookmarks" file that yields at least one web bookmark, in table order, then path
// order. Never fails: what cannot be read or parsed is left out. No configuration folder: none.
std::vector<FoundBookmarksFile> scan_browser_bookmarks();

Json found_bookmarks_json(const std::vector<FoundBookmarksFile>& found);

}  // namespace qv::store
