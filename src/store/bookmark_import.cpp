/*
 * Turns the text of a bookmarks file into a list of entries, merges such a list into the store,
 * and builds the export text on the way back. Parsing works on the text alone and does not touch
 * the store; the merge and the export copy run under the bookmarks lock. Folders travel as
 * slash-joined paths: FolderPaths derives them from ids and parent links, and the merge splits
 * them again to find or create each level. The merge makes all its refusals before its first
 * change, so a refused import leaves the section as it was.
 */
#include "store/bookmark_import.h"

#include <map>
#include <unordered_map>
#include <unordered_set>

#include "store/bookmarks.h"
#include "store/netscape_bookmarks.h"
#include "util/text.h"
#include "util/time.h"
#include "util/url/code_points.h"
#include "util/white_space.h"

namespace qv::store {
namespace {

// Folder paths by id, each built once.
class FolderPaths {
 public:
  // Keeps a reference to the folder list and positions into it, so the list must outlive this
  // object and not be reordered meanwhile. With duplicate ids the first folder counts.
  explicit FolderPaths(const std::vector<BookmarkFolder>& folders) : folders_(folders) {
    for (std::size_t i = 0; i < folders.size(); ++i) index_.emplace(folders[i].id, i);
  }

  std::optional<std::string> path(std::uint64_t id) {
    if (auto known = paths_.find(id); known != paths_.end()) return known->second;
    std::vector<const std::string*> names;
    std::optional<std::uint64_t> current = id;
    while (current) {
      auto found = index_.find(*current);
      // A chain without a loop holds at most as many names as there are folders, so one more
      // proves a loop: with 3 folders the walk stops once 4 names are gathered. The failure is
      // cached too, so a broken chain is walked once per id asked for.
      if (found == index_.end() || names.size() > folders_.size()) {
        paths_.emplace(id, std::nullopt);
        return std::nullopt;
      }
      const BookmarkFolder& folder = folders_[found->second];
      names.push_back(&folder.name);
      current = folder.parent;
    }
    std::string joined;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      // The names were gathered from the leaf upwards, hence the reverse walk. The iterator test
      // keeps the slash after an empty top name: "" and "Work" give "/Work".
      if (!joined.empty() || name != names.rbegin()) joined += '/';
      joined += **name;
    }
    paths_.emplace(id, joined);
    return joined;
  }

 private:
  const std::vector<BookmarkFolder>& folders_;
  std::unordered_map<std::uint64_t, std::size_t> index_;
  std::unordered_map<std::uint64_t, std::optional<std::string>> paths_;
};

// An export document with at least one entry, or none (the caller then tries the other reading).
std::optional<std::vector<ImportEntry>> read_export_document(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto entries = value.find("entries");
  // An empty list counts as no export document, so the caller goes on and can answer that no
  // bookmarks were found.
  if (entries == value.end() || !entries->is_array() || entries->empty()) return std::nullopt;
  std::vector<ImportEntry> out;
  out.reserve(entries->size());
  for (const Json& element : *entries) {
    // One malformed element gives up the whole list, so an export is never imported in part.
    if (!element.is_object()) return std::nullopt;
    ImportEntry entry;
    auto url = element.find("url");
    if (url == element.end() || !url->is_string()) return std::nullopt;
    entry.url = url->get<std::string>();
    if (auto title = element.find("title"); title != element.end()) {
      if (!title->is_string()) return std::nullopt;
      entry.title = title->get<std::string>();
    }
    // A null folder means the top level, as the export writes it; a null title, in contrast, is
    // refused above.
    if (auto folder = element.find("folder"); folder != element.end() && !folder->is_null()) {
      if (!folder->is_string()) return std::nullopt;
      entry.folder = folder->get<std::string>();
    }
    if (auto added = element.find("added_at"); added != element.end()) {
      auto ms = read_u64(*added);
      if (!ms) return std::nullopt;
      entry.added_at = *ms;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::string join_names(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += '/';
    joined += names[i];
  }
  return joined;
}

// The trimmed, non-blank segments of a folder path.
std::vector<std::string_view> path_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::string_view rest = trim_white_space(path);
  // " Work // Projects/ " yields "Work" and "Projects". The segments are views into the caller's
  // text, which must outlive them.
  while (true) {
    auto slash = rest.find('/');
    std::string_view segment = trim_white_space(rest.substr(0, slash));
    if (!segment.empty()) segments.push_back(segment);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return segments;
}

// Hands out identifiers as take_new_id does, with the set of identifiers in use built once for a
// whole merge instead of once per identifier.
class NewIds {
 public:
  explicit NewIds(BookmarksFile& bookmarks) : bookmarks_(bookmarks) {
    for (const auto& bookmark : bookmarks.items) in_use_.insert(bookmark.id);
    for (const auto& folder : bookmarks.folders) in_use_.insert(folder.id);
  }
  std::uint64_t take() {
    // next_id holds the last identifier handed out, so the search starts one above it. With
    // next_id 7 and 8 already in use, this gives 9 and stores 9, and the next call starts at 10.
    std::uint64_t id = bookmarks_.next_id + 1;
    while (in_use_.count(id) != 0) ++id;
    in_use_.insert(id);
    bookmarks_.next_id = id;
    return id;
  }

 private:
  BookmarksFile& bookmarks_;
  std::unordered_set<std::uint64_t> in_use_;
};

}  // namespace

// Builds the whole index for a single answer; use one FolderPaths for many lookups.
std::optional<std::string> bookmark_folder_path(const std::vector<BookmarkFolder>& folders, std::uint64_t id) {
  return FolderPaths(folders).path(id);
}

std::vector<ImportEntry> export_bookmark_entries(Store& store) {
  return store.bookmarks.with([](const BookmarksFile& bookmarks) {
    FolderPaths paths(bookmarks.folders);
    std::vector<ImportEntry> entries;
    entries.reserve(bookmarks.items.size());
    for (const Bookmark& bookmark : bookmarks.items) {
      ImportEntry entry{bookmark.url, bookmark.title, std::nullopt, bookmark.added_at};
      // A folder whose chain is broken has no path, so its bookmark is exported as a top-level one
      // instead of being dropped.
      if (bookmark.folder) entry.folder = paths.path(*bookmark.folder);
      entries.push_back(std::move(entry));
    }
    return entries;
  });
}

Result<std::string> write_import_document(const std::vector<ImportEntry>& entries) {
  Json list = Json::array();
  for (const ImportEntry& entry : entries) {
    list.push_back(Json{{"url", entry.url},
                        {"title", entry.title},
                        {"folder", json_or_null(entry.folder)},
                        {"added_at", entry.added_at}});
  }
  Json document = Json{{"entries", std::move(list)}};
  try {
    // The false leaves letters outside ASCII unescaped. The strict handler throws on malformed
    // UTF-8, and the catch turns that into an error result.
    return document.dump(2, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception& failure) {
    return error(failure.what());
  }
}

std::uint64_t chromium_date_to_ms(const Json* date_added) {
  if (date_added == nullptr || !date_added->is_string()) return 0;
  std::string_view digits = date_added->get_ref<const std::string&>();
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return 0;
  std::uint64_t micros = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. At
    // 1844674407370955161 a further digit 5 still fits, giving the largest 64-bit value, while a 6
    // lowers the limit to 1844674407370955160 and the answer is 0.
    if (micros > (UINT64_MAX - digit) / 10) return 0;  // does not fit 64 bits
    micros = micros * 10 + digit;
  }
  std::uint64_t ms = micros / 1000;
  // Without the comparison an earlier date would wrap to a huge number: "1000000" is 1000 ms after
  // 1601 and gives 0.
  return ms < kMsFrom1601To1970 ? 0 : ms - kMsFrom1601To1970;
}

void walk_chromium_bookmarks(const Json& node, std::vector<std::string>& folder_names, std::vector<ImportEntry>& out) {
  if (!node.is_object()) return;
  std::string name;
  if (auto found = node.find("name"); found != node.end() && found->is_string()) name = found->get<std::string>();
  if (auto url = node.find("url"); url != node.end() && url->is_string()) {
    const auto& address = url->get_ref<const std::string&>();
    // A node with a text "url" is a leaf whether or not its address is taken; other schemes, such
    // as "javascript:", are dropped without an error.
    if (address.starts_with("http://") || address.starts_with("https://")) {
      auto date = node.find("date_added");
      out.push_back(ImportEntry{address, std::move(name),
                                folder_names.empty() ? std::nullopt : std::optional(join_names(folder_names)),
                                chromium_date_to_ms(date == node.end() ? nullptr : &*date)});
    }
    return;
  }
  auto children = node.find("children");
  if (children == node.end()) return;
  // Remembered before the name is moved away, because the pop at the end must match the push. The
  // list of names is shared by the whole recursion and has to leave each call as it came.
  bool pushed = !name.empty();
  if (pushed) folder_names.push_back(std::move(name));
  if (children->is_array()) {
    for (const Json& child : *children) walk_chromium_bookmarks(child, folder_names, out);
  }
  if (pushed) folder_names.pop_back();
}

namespace {

// Whether the entries' paths name more than kMaxImportFolders folders that are not among the known
// ones. Stops counting at the first one past the bound, so that a hostile file costs no more than that.
bool adds_too_many_folders(const std::vector<ImportEntry>& entries,
                           const std::unordered_map<std::string, std::uint64_t>& folder_by_path) {
  std::unordered_set<std::string> new_paths;
  for (const ImportEntry& entry : entries) {
    if (!entry.folder) continue;
    std::string path;
    for (std::string_view segment : path_segments(*entry.folder)) {
      if (!path.empty()) path += '/';
      path += segment;
      // Every new prefix counts once: "a/b" and "a/c" add three folders, "a", "a/b" and "a/c". The
      // paths must be built just as the merge builds them, or this count would not match the
      // folders it creates.
      if (folder_by_path.contains(path) || !new_paths.insert(path).second) continue;
      if (new_paths.size() > kMaxImportFolders) return true;
    }
  }
  return false;
}

// The entries, unless they pass the bounds of one import.
Result<std::vector<ImportEntry>> within_bounds(std::vector<ImportEntry> entries) {
  if (entries.size() > kMaxBookmarks) return error(file_holds_too_many_bookmarks(entries.size()));
  for (const ImportEntry& entry : entries) {
    // Blank segments are not counted, so 64 real names pass and 65 are refused.
    if (entry.folder && path_segments(*entry.folder).size() > kMaxFolderDepth) {
      return error("a folder in this file is nested deeper than " + std::to_string(kMaxFolderDepth) + " folders");
    }
  }
  return entries;
}

}  // namespace

std::string file_holds_too_many_bookmarks(std::size_t count) {
  return "this file holds " + std::to_string(count) + " bookmarks; at most " + std::to_string(kMaxBookmarks) +
         " are kept";
}

Result<std::vector<ImportEntry>> parse_bookmarks_file(std::string_view text) {
  // Markup is tried first because it alone may hold malformed UTF-8; the JSON readings below
  // demand valid text.
  if (looks_like_markup(text)) {
    auto entries = is_valid_utf8(text) ? read_netscape_bookmarks(text)
                                       : read_netscape_bookmarks(url::encode_utf8(url::decode_utf8(text)));
    if (!entries) return error(entries.error());
    return within_bounds(std::move(*entries));
  }
  if (!is_valid_utf8(text)) return error(std::string(kNotABookmarksFile));
  auto value = parse_json_strict(text);
  if (!value) return error(std::string(kNotABookmarksFile));
  if (auto entries = read_export_document(*value)) return within_bounds(std::move(*entries));
  // Either key is enough to recognise the file, even if its content cannot be used: {"entries":
  // []} ends as "no bookmarks found", while {} is not a bookmarks file.
  if (!value->is_object() || (!value->contains("entries") && !value->contains("roots"))) {
    return error(std::string(kNotABookmarksFile));
  }
  std::vector<ImportEntry> entries;
  auto roots = value->find("roots");
  if (roots != value->end() && roots->is_object()) {
    for (const char* root : {"bookmark_bar", "other", "synced"}) {
      auto node = roots->find(root);
      if (node == roots->end()) continue;
      std::vector<std::string> names;
      // The root's own "name" becomes the first segment of its paths when it is not empty. Each
      // root starts with a fresh list.
      walk_chromium_bookmarks(*node, names, entries);
    }
  }
  if (entries.empty()) return error(std::string(kNoBookmarksFound));
  return within_bounds(std::move(entries));
}

Result<std::uint64_t> import_bookmark_entries(Store& store, const std::vector<ImportEntry>& entries) {
  return store.bookmarks.with([&](BookmarksFile& bookmarks) -> Result<std::uint64_t> {
    std::unordered_set<std::string> saved_urls;
    for (const Bookmark& bookmark : bookmarks.items) saved_urls.insert(bookmark.url);
    std::size_t after = bookmarks.items.size();
    {
      std::unordered_set<std::string_view> new_urls;
      for (const ImportEntry& entry : entries) {
        // Counts an address once, however often the file repeats it: with 10 saved bookmarks and
        // the entries a, b, b, where a is saved, the total is 11.
        if (!saved_urls.contains(entry.url) && new_urls.insert(entry.url).second) ++after;
      }
    }
    if (after > kMaxBookmarks) {
      return error("importing would bring the bookmarks to " + std::to_string(after) + "; at most " +
                   std::to_string(kMaxBookmarks) + " are kept");
    }
    std::unordered_map<std::string, std::uint64_t> folder_by_path;
    {
      FolderPaths paths(bookmarks.folders);
      for (const BookmarkFolder& folder : bookmarks.folders) {
        // Folders with a broken chain are left out and cannot be matched. If two folders share a
        // path, the later one receives the imported bookmarks.
        if (auto path = paths.path(folder.id)) folder_by_path[*path] = folder.id;
      }
    }
    if (adds_too_many_folders(entries, folder_by_path)) {
      return error("importing would add more than " + std::to_string(kMaxImportFolders) + " folders; at most " +
                   std::to_string(kMaxImportFolders) + " are added at once");
    }
    const std::uint64_t now = now_ms();
    std::map<FolderRef, std::uint64_t> highest_folder_position;
    for (const BookmarkFolder& folder : bookmarks.folders) {
      auto [place, added] = highest_folder_position.emplace(folder.parent, folder.position);
      if (!added) place->second = std::max(place->second, folder.position);
    }
    NewIds ids(bookmarks);

    std::uint64_t added = 0;
    bool folders_added = false;
    for (const ImportEntry& entry : entries) {
      FolderRef folder;
      if (entry.folder) {
        std::string path;
        for (std::string_view segment : path_segments(*entry.folder)) {
          if (!path.empty()) path += '/';
          path += segment;
          // Each level found or created becomes the parent of the next segment, and new paths
          // enter the map, so later entries reuse the folder.
          if (auto known = folder_by_path.find(path); known != folder_by_path.end()) {
            folder = known->second;
            continue;
          }
          auto highest = highest_folder_position.find(folder);
          // A new folder goes after its siblings: with positions 0 and 4 taken it gets 5, and the
          // next one 6. The first folder under a parent gets 0.
          std::uint64_t position = highest == highest_folder_position.end() ? 0 : highest->second + 1;
          highest_folder_position[folder] = position;
          BookmarkFolder created{ids.take(), take_chars(segment, kFolderNameMaxChars), folder, now, position};
          folder_by_path.emplace(path, created.id);
          folder = created.id;
          bookmarks.folders.push_back(std::move(created));
          folders_added = true;
        }
      }
      // The insert both tests and records the address, so repeats within the file are skipped as
      // well. It comes after the folder step, so an entry already saved can still create its
      // folders.
      if (!saved_urls.insert(entry.url).second) continue;
      std::string_view title = trim_white_space(entry.title);
      bookmarks.items.push_back(Bookmark{ids.take(), entry.url,
                                         std::string(title.empty() ? std::string_view(entry.url) : title),
                                         entry.added_at == 0 ? now : entry.added_at, folder, 0});
      ++added;
    }
    // With nothing changed, the renumbering and the write are skipped. An import that only made
    // folders goes on, yet still answers 0.
    if (added == 0 && !folders_added) return std::uint64_t{0};
    normalize_bookmarks(bookmarks);
    // New folders are saved too, so that what the page shows is what the file holds.
    save_bookmarks(store, bookmarks);
    return added;
  });
}

}  // namespace qv::store
