/*
 * Carries out the edits and reads of the bookmarks section held in store.bookmarks. Reads copy a
 * list under the lock and sort the copy after it is released. Edits that answer yes or no go
 * through edit_bookmarks, which saves when their callback returns true; add_bookmark and
 * create_bookmark_folder take the lock themselves because they return a record. A new record gets
 * its folder or parent first, then its id and position, and is saved once it is in the list. Moves
 * and folder deletion end with normalize_bookmarks, which closes the gaps they leave.
 */
#include "store/bookmarks.h"

#include <algorithm>
#include <unordered_map>

#include "util/text.h"
#include "util/time.h"
#include "util/white_space.h"

namespace qv::store {
namespace {

// Runs `edit` under the bookmarks lock; when it changed the section, saves while still holding the lock.
// Returns whether the section changed.
template <class Edit>
bool edit_bookmarks(Store& store, Edit edit) {
  // The callback's answer alone decides the save, so an edit must make all its checks before it
  // changes anything: a change followed by false would sit in memory without being written.
  return store.bookmarks.with([&](BookmarksFile& bookmarks) {
    if (!edit(bookmarks)) return false;
    save_bookmarks(store, bookmarks);
    return true;
  });
}

// The pointer leads into the vector, so it is good only until the list is next sorted, erased from
// or added to. With a repeated id the first record wins.
Bookmark* find_bookmark(BookmarksFile& bookmarks, std::uint64_t id) {
  auto found = std::find_if(bookmarks.items.begin(), bookmarks.items.end(),
                            [&](const Bookmark& bookmark) { return bookmark.id == id; });
  return found == bookmarks.items.end() ? nullptr : &*found;
}

BookmarkFolder* find_folder(BookmarksFile& bookmarks, std::uint64_t id) {
  auto found = std::find_if(bookmarks.folders.begin(), bookmarks.folders.end(),
                            [&](const BookmarkFolder& folder) { return folder.id == id; });
  return found == bookmarks.folders.end() ? nullptr : &*found;
}

// The folder when it exists, else the top level.
FolderRef existing_or_top(const BookmarksFile& bookmarks, FolderRef folder) {
  // The test for an empty reference comes first because an empty optional must not be
  // dereferenced.
  return folder && folder_exists(bookmarks, *folder) ? folder : std::nullopt;
}

// The optional tells an empty folder from one whose highest position is 0: the first gives 0, the
// second 1. Gaps are not filled, so positions 0 and 4 give 5.
std::uint64_t next_bookmark_position(const BookmarksFile& bookmarks, const FolderRef& folder) {
  std::optional<std::uint64_t> highest;
  for (const auto& bookmark : bookmarks.items) {
    if (bookmark.folder == folder) highest = std::max(highest.value_or(0), bookmark.position);
  }
  return highest ? *highest + 1 : 0;
}

// Sub-folders are counted apart from the bookmarks in the same parent, so both kinds may hold
// position 0 there.
std::uint64_t next_folder_position(const BookmarksFile& bookmarks, const FolderRef& parent) {
  std::optional<std::uint64_t> highest;
  for (const auto& folder : bookmarks.folders) {
    if (folder.parent == parent) highest = std::max(highest.value_or(0), folder.position);
  }
  return highest ? *highest + 1 : 0;
}

// Whether `target` may become the parent of `moved`: the walk up from `target` must neither meet
// `moved` nor run in a loop (a loaded file is not checked, so its parents may loop).
bool may_become_parent(BookmarksFile& bookmarks, std::uint64_t moved, std::uint64_t target) {
  // With 2 inside 1 and 3 inside 2, moving 1 under 3 walks 3, 2, 1 and is refused; moving 3 under
  // 1 stops at 1, which has no parent, and is allowed.
  std::uint64_t current = target;
  // A chain through all n folders that ends at a missing parent takes n + 1 steps to finish, hence
  // <= and not <.
  for (std::size_t steps = 0; steps <= bookmarks.folders.size(); ++steps) {
    if (current == moved) return false;
    const BookmarkFolder* folder = find_folder(bookmarks, current);
    if (folder == nullptr || !folder->parent) return true;
    current = *folder->parent;
  }
  return false;  // more steps than folders: the ancestry loops
}

}  // namespace

// The callback owns its copy, so building the text later does not touch the live section and later
// edits cannot show up in it.
void save_bookmarks(Store& store, const BookmarksFile& bookmarks) {
  // Called under the bookmarks lock: the copy and its ticket are taken under it.
  store.save_file(ProfileFile::Bookmarks, std::nullopt, [copy = bookmarks] { return bookmarks_file_text(copy); });
}

std::vector<Bookmark> get_bookmarks(Store& store) {
  // The lambda returns the list by value, so the sort below works on the caller's copy and the
  // stored order stays as it is.
  auto items = store.bookmarks.with([](BookmarksFile& bookmarks) { return bookmarks.items; });
  sort_in_bookmark_order(items);
  return items;
}

std::vector<BookmarkFolder> get_bookmark_folders(Store& store) {
  auto folders = store.bookmarks.with([](BookmarksFile& bookmarks) { return bookmarks.folders; });
  sort_in_folder_order(folders);
  return folders;
}

Bookmark add_bookmark(Store& store, std::string_view url, std::string_view title, FolderRef folder) {
  return store.bookmarks.with([&](BookmarksFile& bookmarks) {
    // The search and the insertion share one hold of the lock, so no other holder can add the same
    // address between them.
    auto saved = std::find_if(bookmarks.items.begin(), bookmarks.items.end(),
                              [&](const Bookmark& bookmark) { return bookmark.url == url; });
    if (saved != bookmarks.items.end()) return *saved;
    Bookmark bookmark;
    bookmark.folder = existing_or_top(bookmarks, folder);
    bookmark.id = take_new_id(bookmarks);
    bookmark.url = std::string(url);
    bookmark.title = std::string(title);
    bookmark.added_at = now_ms();
    // Taken after the folder is settled and before the record joins the list, so it counts only
    // the bookmarks already there.
    bookmark.position = next_bookmark_position(bookmarks, bookmark.folder);
    bookmarks.items.push_back(bookmark);
    save_bookmarks(store, bookmarks);
    return bookmark;
  });
}

bool remove_bookmark(Store& store, std::uint64_t id) {
  return edit_bookmarks(store, [&](BookmarksFile& bookmarks) {
    return std::erase_if(bookmarks.items, [&](const Bookmark& bookmark) { return bookmark.id == id; }) > 0;
  });
}

bool rename_bookmark(Store& store, std::uint64_t id, std::string_view title) {
  auto trimmed = trim_white_space(title);
  // Blank input is turned away before the lock is taken.
  if (trimmed.empty()) return false;
  return edit_bookmarks(store, [&](BookmarksFile& bookmarks) {
    Bookmark* bookmark = find_bookmark(bookmarks, id);
    if (bookmark == nullptr || bookmark->title == trimmed) return false;
    bookmark->title = std::string(trimmed);
    return true;
  });
}

bool set_bookmark_url(Store& store, std::uint64_t id, std::string_view url) {
  auto trimmed = trim_white_space(url);
  if (trimmed.empty()) return false;
  return edit_bookmarks(store, [&](BookmarksFile& bookmarks) {
    // This test covers the whole section, not just one folder, and it runs before the lookup;
    // every refusal here comes before the first change.
    bool taken = std::any_of(bookmarks.items.begin(), bookmarks.items.end(),
                             [&](const Bookmark& other) { return other.id != id && other.url == trimmed; });
    if (taken) return false;
    Bookmark* bookmark = find_bookmark(bookmarks, id);
    // add_bookmark keeps white space around an address, so entering such an address again
    // unaltered still counts as a change: the trimmed form replaces it.
    if (bookmark == nullptr || bookmark->url == trimmed) return false;
    bookmark->url = std::string(trimmed);
    bookmark->added_at = now_ms();
    return true;
  });
}

bool move_bookmark(Store& store, std::uint64_t id, FolderRef folder) {
  return edit_bookmarks(store, [&](BookmarksFile& bookmarks) {
    FolderRef target = existing_or_top(bookmarks, folder);
    std::uint64_t position = next_bookmark_position(bookmarks, target);
    Bookmark* bookmark = find_bookmark(bookmarks, id);
    if (bookmark == nullptr || bookmark->folder == target) return false;
    bookmark->folder = target;
    // This is the last use of the pointer: the sort that follows moves the records, and it could
    // then lead to a different bookmark.
    bookmark->position = position;
    sort_in_bookmark_order(bookmarks.items);
    // Also renumbers the folder that was left: taking the middle one out of positions 0, 1, 2
    // leaves 0, 2, which becomes 0, 1.
    normalize_bookmarks(bookmarks);
    return true;
  });
}

bool reorder_bookmark(Store& store, std::uint64_t id, std::uint64_t index) {
  return edit_bookmarks(store, [&](BookmarksFile& bookmarks) {
    const Bookmark* bookmark = find_bookmark(bookmarks, id);
    if (bookmark == nullptr) return false;
    FolderRef folder = bookmark->folder;

    // The sort is done on a copy, so a refusal further down leaves the section's stored order
    // alone.
    auto ordered = bookmarks.items;
    sort_in_bookmark_order(ordered);
    std::vector<std::uint64_t> sequence;
    for (const auto& item : ordered) {
      if (item.folder == folder) sequence.push_back(item.id);
    }
    auto place = static_cast<std::uint64_t>(std::find(sequence.begin(), sequence.end(), id) - sequence.begin());
    // Index n means after the last one. For b in a, b, c, points 1 and 2 lie on either side of b
    // itself, so both would leave the order as it is.
    if (index > sequence.size() || index == place || index == place + 1) return false;

    sequence.erase(sequence.begin() + static_cast<std::ptrdiff_t>(place));
    // Taking the id out shifts every later insertion point down by one. For a, b, c and reorder(a,
    // 2), the rest is b, c and the index becomes 1, giving b, a, c.
    if (place < index) --index;
    index = std::min<std::uint64_t>(index, sequence.size());
    sequence.insert(sequence.begin() + static_cast<std::ptrdiff_t>(index), id);

    // Each bookmark's new place looked up once, so a folder of many bookmarks costs no time per pair.
    std::unordered_map<std::uint64_t, std::uint64_t> new_position;
    new_position.reserve(sequence.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) new_position.emplace(sequence[i], i);
    bookmarks.items = std::move(ordered);
    for (auto& item : bookmarks.items) {
      // The lookup cannot throw: the sequence was gathered with this same folder test, and the
      // moved id was put back. Bookmarks in other folders keep their positions, gaps included.
      if (item.folder == folder) item.position = new_position.at(item.id);
    }
    // The list is still ordered by the old positions, so it has to be sorted again.
    sort_in_bookmark_order(bookmarks.items);
    return true;
  });
}

BookmarkFolder create_bookmark_folder(Store& store, std::string_view name, FolderRef parent) {
  auto trimmed = trim_white_space(name);
  std::string folder_name = trimmed.empty() ? std::string(kDefaultFolderName)
                                            : take_chars(trimmed, kFolderNameMaxChars);
  return store.bookmarks.with([&](BookmarksFile& bookmarks) {
    BookmarkFolder folder;
    folder.parent = existing_or_top(bookmarks, parent);
    folder.id = take_new_id(bookmarks);
    folder.name = folder_name;
    folder.added_at = now_ms();
    // Uses the parent that was settled above, not the one asked for, which may not exist.
    folder.position = next_folder_position(bookmarks, folder.parent);
    bookmarks.folders.push_back(folder);
    save_bookmarks(store, bookmarks);
    return folder;
  });
}

bool rename_bookmark_folder(Store& store, std::uint64_t id, std::string_view name) {
  auto trimmed = trim_white_space(name);
  if (trimmed.empty()) return false;
  return edit_bookmarks(store, [&](BookmarksFile& bookmarks) {
    BookmarkFolder* folder = find_folder(bookmarks, id);
    if (folder == nullptr || folder->name == trimmed) return false;
    folder->name = std::string(trimmed);
    return true;
  });
}

bool delete_bookmark_folder(Store& store, std::uint64_t id) {
  return edit_bookmarks(store, [&](BookmarksFile& bookmarks) {
    auto found = std::find_if(bookmarks.folders.begin(), bookmarks.folders.end(),
                              [&](const BookmarkFolder& folder) { return folder.id == id; });
    if (found == bookmarks.folders.end()) return false;
    // Copied out before the erase, which invalidates the iterator.
    FolderRef parent = found->parent;
    bookmarks.folders.erase(found);
    for (auto& folder : bookmarks.folders) {
      // An empty parent never equals an id, so top-level folders are not touched.
      if (folder.parent == id) folder.parent = parent;
    }
    for (auto& bookmark : bookmarks.items) {
      if (bookmark.folder == id) bookmark.folder = parent;
    }
    // Old positions from two folders now mix, and ties go to the lower id: x 0 and y 1 joined by z
    // 0 with a higher id than x become x 0, z 1, y 2.
    normalize_bookmarks(bookmarks);
    return true;
  });
}

bool move_bookmark_folder(Store& store, std::uint64_t id, FolderRef parent) {
  return edit_bookmarks(store, [&](BookmarksFile& bookmarks) {
    if (parent) {
      // Existence has to be checked first, because may_become_parent answers true for a target
      // that is not in the list.
      if (!folder_exists(bookmarks, *parent) || *parent == id) return false;
      if (!may_become_parent(bookmarks, id, *parent)) return false;
    }
    BookmarkFolder* folder = find_folder(bookmarks, id);
    if (folder == nullptr || folder->parent == parent) return false;
    // The parent is set before the position is taken, so the folder's own old position counts too:
    // with 7 of its own and 2 as the highest there it gets 8, and normalising brings that down.
    folder->parent = parent;
    folder->position = next_folder_position(bookmarks, parent);  // itself included: it ends last
    normalize_bookmarks(bookmarks);
    return true;
  });
}

}  // namespace qv::store
