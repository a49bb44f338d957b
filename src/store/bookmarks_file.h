// Bookmarks and folders: the records, the file "bookmarks.json", the two list orders, identifiers, and
// normalize_bookmarks. Every function here works on a section the caller holds under the bookmarks lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace qv::store {

// none (std::nullopt) is the top level.
using FolderRef = std::optional<std::uint64_t>;

struct Bookmark {
  std::uint64_t id = 0;  // unique among bookmarks and folders
  std::string url;       // exactly as received
  std::string title;
  std::uint64_t added_at = 0;  // when made, or when its address last changed
  FolderRef folder;
  std::uint64_t position = 0;  // place among the bookmarks of the same folder value, ascending

  bool operator==(const Bookmark&) const = default;
};

struct BookmarkFolder {
  std::uint64_t id = 0;  // from the same counter as bookmarks
  std::string name;
  FolderRef parent;
  std::uint64_t added_at = 0;
  std::uint64_t position = 0;  // place among the folders of the same parent, ascending

  bool operator==(const BookmarkFolder&) const = default;
};

struct BookmarksFile {
  std::uint64_t next_id = 0;  // the identifier handed out last
  std::vector<Bookmark> items;
  std::vector<BookmarkFolder> folders;
};

// Reads a parsed "bookmarks.json": "next_id" and "items" required, "folders" may be missing. In a
// bookmark "id", "url", "title", "added_at" required, "folder" missing or null is the top level,
// "position" missing is 0; in a folder likewise with "name" and "parent". Nothing is normalised.
Result<BookmarksFile> read_bookmarks_file(const Json& value);

Json bookmark_json(const Bookmark& bookmark);
Json folder_json(const BookmarkFolder& folder);
// The compact file text: {"next_id":N,"items":[...],"folders":[...]} in the section's stored order.
std::string bookmarks_file_text(const BookmarksFile& bookmarks);

// The list orders: by folder (top level first, then folder id ascending), then position, then id.
// Folders likewise by parent.
bool bookmark_order_less(const Bookmark& a, const Bookmark& b);
bool folder_order_less(const BookmarkFolder& a, const BookmarkFolder& b);
void sort_in_bookmark_order(std::vector<Bookmark>& bookmarks);
void sort_in_folder_order(std::vector<BookmarkFolder>& folders);

// Hands out a new identifier: next_id + 1, skipping every identifier that a bookmark or folder already
// has, so a file whose next_id lags behind its records never yields a duplicate. next_id becomes it.
//   next_id 5, ids {6, 9} in use -> 7 (next_id 7)
std::uint64_t take_new_id(BookmarksFile& bookmarks);

bool folder_exists(const BookmarksFile& bookmarks, std::uint64_t id);

// Rebuilds the folder list depth-first from the top level (each group appended last-to-first, each
// renumbered 0, 1, ...), then appends the folders that cannot be reached from the top level (a missing
// parent, a loop) as top-level folders; then sorts the bookmarks in bookmark order and renumbers each
// folder value's bookmarks 0, 1, ... . A bookmark's folder value is never changed.
//   top-level A (pos 0), B (pos 1), C in A -> folder list B, A, C with positions A 0, B 1, C 0
void normalize_bookmarks(BookmarksFile& bookmarks);

}  // namespace qv::store
