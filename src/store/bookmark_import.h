// Exchanging bookmarks with files: the export document, the reader that takes it or another browser's
// "Bookmarks" file, and the merge of read entries into the bookmarks section.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::store {

// One bookmark on its way to or from a file.
struct ImportEntry {
  std::string url;
  std::string title;                  // may be empty
  std::optional<std::string> folder;  // folder names from the top level down joined with "/"; none: top level
  std::uint64_t added_at = 0;         // ms since the Unix epoch; 0: unknown

  bool operator==(const ImportEntry&) const = default;
};

// The milliseconds from 1601-01-01 to 1970-01-01 UTC: the other browsers count from 1601.
inline constexpr std::uint64_t kMsFrom1601To1970 = 11'644'473'600'000;

// The folder's path ("Work/Projects"), or none when an id in the chain names no folder or the parent
// links loop.
std::optional<std::string> bookmark_folder_path(const std::vector<BookmarkFolder>& folders, std::uint64_t id);

// Every bookmark in stored order, each with its folder's path (taken under the bookmarks lock).
std::vector<ImportEntry> export_bookmark_entries(Store& store);

// The export file's text: {"entries": [{"url", "title", "folder", "added_at"}, ...]}, pretty with two
// spaces, no final newline. Fails with the JSON writer's message (a text that is not UTF-8).
Result<std::string> write_import_document(const std::vector<ImportEntry>& entries);

// Bounds of one import, so that a hostile or broken file cannot fill the memory or the profile: the
// file's size, the folders a bookmark may be nested in, the bookmarks the section may hold after an
// import and the folders one import may add (what a very large collection needs, and a
// "bookmarks.json" well below the profile's file limit).
inline constexpr std::uint64_t kMaxImportFileBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxFolderDepth = 64;
inline constexpr std::size_t kMaxBookmarks = 500'000;
inline constexpr std::size_t kMaxImportFolders = 20'000;

// The answer to a file that is none of the kinds an import reads, whatever reader gave up on it (the
// same on every import path, and never a reader's own message).
inline constexpr std::string_view kNotABookmarksFile =
    "the file is not a bookmarks file (this browser's export, another browser's Bookmarks file, or an HTML "
    "bookmarks file)";
// The answer to a bookmarks file without a single web bookmark.
inline constexpr std::string_view kNoBookmarksFound = "no bookmarks found in this file";

// "this file holds {count} bookmarks; at most 500000 are kept"
std::string file_holds_too_many_bookmarks(std::size_t count);

// Reads an export document, else another browser's file ("roots" with "bookmark_bar", "other",
// "synced"), else an HTML bookmarks file ("bookmarks.html"); only http and https bookmarks. Fails with
// kNotABookmarksFile when the text is none of them (not UTF-8, neither JSON nor markup, or JSON with
// neither "entries" nor "roots"), kNoBookmarksFound when a bookmarks file yields no entry, "a folder in
// this file is nested deeper than 64 folders" and file_holds_too_many_bookmarks. Markup that is not
// UTF-8 is read with each malformed sequence as U+FFFD, so a title in another encoding loses only
// its letters outside ASCII.
Result<std::vector<ImportEntry>> parse_bookmarks_file(std::string_view text);

// Appends the web bookmarks of one node of another browser's file, and of everything below it. A
// folder's name is a path segment below `folder_names`; an empty name adds none.
void walk_chromium_bookmarks(const Json& node, std::vector<std::string>& folder_names, std::vector<ImportEntry>& out);

// "date_added" (decimal microseconds since 1601) as ms since 1970; 0 when missing, malformed or
// before 1970.   "13300000000000000" -> 1655526400000
std::uint64_t chromium_date_to_ms(const Json* date_added);

// Merges entries under the bookmarks lock: folders made from the paths (segments trimmed, blank ones
// skipped, names cut to 120 characters), addresses already saved skipped, new bookmarks at position 0
// of their folder before the renumbering (so they follow the folder's first bookmark). Saves
// "bookmarks.json" only when a bookmark was added; emits nothing. Answers the number added. Refused,
// changing nothing, when the section would hold more than kMaxBookmarks bookmarks afterwards:
// "importing would bring the bookmarks to {}; at most 500000 are kept", or when the paths would add
// more than kMaxImportFolders folders: "importing would add more than 20000 folders; at most 20000 are
// added at once".
Result<std::uint64_t> import_bookmark_entries(Store& store, const std::vector<ImportEntry>& entries);

}  // namespace qv::store
