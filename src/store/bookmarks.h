// The twelve bookmark commands' work on the bookmarks section. Each takes only the bookmarks lock; a
// change, its normalisation and the write of "bookmarks.json" all happen under it. Editing functions
// return whether the section changed (when it did not, nothing was written); the caller tells the
// chromes. All run on the main thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace qv::store {

inline constexpr std::size_t kFolderNameMaxChars = 120;
inline constexpr std::string_view kDefaultFolderName = "New folder";

// Saves "bookmarks.json" from a copy of the section, taken (with its ticket) while the caller holds the
// bookmarks lock; the store's save scheduler writes it.
void save_bookmarks(Store& store, const BookmarksFile& bookmarks);

// Every bookmark in bookmark order / every folder in folder order.
std::vector<Bookmark> get_bookmarks(Store& store);
std::vector<BookmarkFolder> get_bookmark_folders(Store& store);

// An address already saved (byte for byte, anywhere) returns that bookmark unchanged and writes
// nothing. Otherwise a new bookmark (new id, untrimmed url and title, now, the folder when it
// exists else the top level, after the folder's highest position) is saved and returned.
Bookmark add_bookmark(Store& store, std::string_view url, std::string_view title, FolderRef folder);
// Removes every bookmark with the id; positions are not renumbered (a gap remains).
bool remove_bookmark(Store& store, std::uint64_t id);
// The title trimmed; blank, unknown id or unchanged: false.
bool rename_bookmark(Store& store, std::uint64_t id, std::string_view title);
// The url trimmed; blank, unknown id, unchanged, or another bookmark's address: false. added_at becomes now.
bool set_bookmark_url(Store& store, std::uint64_t id, std::string_view url);
// Into the folder when it exists, else the top level; already there: false. Ends last there; normalises.
bool move_bookmark(Store& store, std::uint64_t id, FolderRef folder);
// `index` is an insertion point among its folder's bookmarks counted with it still in place; index > n,
// its own place or the one after it: false. The folder's bookmarks are renumbered 0, 1, ...
//   a, b, c: reorder(a, 2) -> b, a, c;  reorder(a, 3) -> b, c, a;  reorder(c, 0) -> c, a, b
bool reorder_bookmark(Store& store, std::uint64_t id, std::uint64_t index);

// The name trimmed and cut to 120 characters ("New folder" when blank); the parent when it exists, else
// the top level; after the parent's highest folder position. Always saves; returns the folder.
BookmarkFolder create_bookmark_folder(Store& store, std::string_view name, FolderRef parent);
// The name trimmed, not cut; blank, unknown id or unchanged: false.
bool rename_bookmark_folder(Store& store, std::uint64_t id, std::string_view name);
// Removes the folder; its sub-folders and bookmarks move up to its parent, keeping their old positions
// there until the normalisation renumbers. Unknown id: false.
bool delete_bookmark_folder(Store& store, std::uint64_t id);
// Refused (false): an unknown folder, a parent that does not exist, the folder itself or one of its
// descendants, a parent whose own ancestry loops, or the parent it already has. Otherwise it ends last
// among the new parent's folders; normalises.
bool move_bookmark_folder(Store& store, std::uint64_t id, FolderRef parent);

}  // namespace qv::store
