/*
 * Turns the bookmarks section into JSON text and back, and keeps its order, ids and folder tree
 * consistent. Reading fills each record through a FieldReader and leaves the outcome to finish;
 * writing appends each record to one string. The two comparison functions define the list orders,
 * and normalize_bookmarks rebuilds folders and positions to fit them. The functions work on the
 * section or list passed in and share no other state.
 */
#include "store/bookmarks_file.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>

#include "store/field_reader.h"
#include "util/text.h"

namespace qv::store {
namespace {

// none sorts before every identifier.
bool ref_less(const FolderRef& a, const FolderRef& b) {
  // Two empty references give false in both directions, as the strict ordering that
  // std::stable_sort relies on requires.
  if (!a) return b.has_value();
  if (!b) return false;
  return *a < *b;
}

Result<Bookmark> read_bookmark(const Json& value) {
  // The fields are read one after another with no check in between; finish receives both the
  // reader and the filled record and gives the result.
  FieldReader reader(value, "struct Bookmark");
  Bookmark bookmark;
  bookmark.id = reader.u64("id");
  bookmark.url = reader.text("url");
  bookmark.title = reader.text("title");
  bookmark.added_at = reader.u64("added_at");
  bookmark.folder = reader.optional_u64("folder");
  // Bookmarks without a position all get 0, so within one folder they are then ordered by id.
  bookmark.position = reader.u64_or("position", 0);
  return finish(reader, std::move(bookmark));
}

Result<BookmarkFolder> read_bookmark_folder(const Json& value) {
  FieldReader reader(value, "struct BookmarkFolder");
  BookmarkFolder folder;
  folder.id = reader.u64("id");
  folder.name = reader.text("name");
  folder.parent = reader.optional_u64("parent");
  folder.added_at = reader.u64("added_at");
  folder.position = reader.u64_or("position", 0);
  return finish(reader, std::move(folder));
}

// A text as JSON writes it: as it stands between quotes when it is valid UTF-8 and holds nothing to
// escape (nearly every address and title), else through the JSON library.
void append_json_text(std::string& out, std::string_view text) {
  bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    // Without the cast, on platforms where char is signed, the bytes of non-ASCII UTF-8 characters
    // would be negative, fall below 0x20 and send every such text down the slower path.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || c == '"' || c == '\\';
  });
  if (plain && is_valid_utf8(text)) {
    out += '"';
    out += text;
    out += '"';
  } else {
    out += to_compact_text(Json(std::string(text)));
  }
}

void append_number_or_null(std::string& out, const FolderRef& folder) {
  out += folder ? std::to_string(*folder) : "null";
}

// The keys written here must stay those that read_bookmark asks for, or a saved file could not be
// read back. The same holds for append_folder and read_bookmark_folder.
void append_bookmark(std::string& out, const Bookmark& bookmark) {
  out += "{\"id\":" + std::to_string(bookmark.id) + ",\"url\":";
  append_json_text(out, bookmark.url);
  out += ",\"title\":";
  append_json_text(out, bookmark.title);
  out += ",\"added_at\":" + std::to_string(bookmark.added_at) + ",\"folder\":";
  append_number_or_null(out, bookmark.folder);
  out += ",\"position\":" + std::to_string(bookmark.position) + "}";
}

void append_folder(std::string& out, const BookmarkFolder& folder) {
  out += "{\"id\":" + std::to_string(folder.id) + ",\"name\":";
  append_json_text(out, folder.name);
  out += ",\"parent\":";
  append_number_or_null(out, folder.parent);
  out += ",\"added_at\":" + std::to_string(folder.added_at) + ",\"position\":" + std::to_string(folder.position) + "}";
}

}  // namespace

Result<BookmarksFile> read_bookmarks_file(const Json& value) {
  FieldReader file(value, "struct BookmarksFile");
  BookmarksFile bookmarks;
  bookmarks.next_id = file.u64("next_id");
  bookmarks.items = file.records<Bookmark>("items", read_bookmark);
  // Older files have no folders.
  if (file.member("folders") != nullptr)
    bookmarks.folders = file.records<BookmarkFolder>("folders", read_bookmark_folder);
  return finish(file, std::move(bookmarks));
}

// Carries the same six fields as append_bookmark; a field added to the record has to go into both,
// and into read_bookmark.
Json bookmark_json(const Bookmark& bookmark) {
  Json object = Json::object();
  object["id"] = bookmark.id;
  object["url"] = bookmark.url;
  object["title"] = bookmark.title;
  object["added_at"] = bookmark.added_at;
  object["folder"] = json_or_null(bookmark.folder);
  object["position"] = bookmark.position;
  return object;
}

Json folder_json(const BookmarkFolder& folder) {
  Json object = Json::object();
  object["id"] = folder.id;
  object["name"] = folder.name;
  object["parent"] = json_or_null(folder.parent);
  object["added_at"] = folder.added_at;
  object["position"] = folder.position;
  return object;
}

std::string bookmarks_file_text(const BookmarksFile& bookmarks) {
  // Written a record at a time, the same text as the whole section's JSON value gives: building that
  // value for a few hundred thousand bookmarks, and freeing it, took most of a second.
  std::string text = "{\"next_id\":" + std::to_string(bookmarks.next_id) + ",\"items\":[";
  // Empty before the first record and a comma from then on, so no comma trails the last one. An
  // empty section gives {"next_id":0,"items":[],"folders":[]}.
  const char* separator = "";
  for (const auto& bookmark : bookmarks.items) {
    text += separator;
    append_bookmark(text, bookmark);
    separator = ",";
  }
  text += "],\"folders\":[";
  separator = "";
  for (const auto& folder : bookmarks.folders) {
    text += separator;
    append_folder(text, folder);
    separator = ",";
  }
  text += "]}";
  return text;
}

bool bookmark_order_less(const Bookmark& a, const Bookmark& b) {
  if (a.folder != b.folder) return ref_less(a.folder, b.folder);
  // The id settles equal positions: position 2 with id 4 comes before position 2 with id 7.
  return std::tie(a.position, a.id) < std::tie(b.position, b.id);
}

bool folder_order_less(const BookmarkFolder& a, const BookmarkFolder& b) {
  if (a.parent != b.parent) return ref_less(a.parent, b.parent);
  return std::tie(a.position, a.id) < std::tie(b.position, b.id);
}

void sort_in_bookmark_order(std::vector<Bookmark>& bookmarks) {
  // Records equal in folder, position and id, which a loaded file may hold, keep their stored
  // order.
  std::stable_sort(bookmarks.begin(), bookmarks.end(), bookmark_order_less);
}

void sort_in_folder_order(std::vector<BookmarkFolder>& folders) {
  std::stable_sort(folders.begin(), folders.end(), folder_order_less);
}

std::uint64_t take_new_id(BookmarksFile& bookmarks) {
  std::unordered_set<std::uint64_t> in_use;
  for (const auto& bookmark : bookmarks.items) in_use.insert(bookmark.id);
  for (const auto& folder : bookmarks.folders) in_use.insert(folder.id);
  // Counting on from next_id, not from the lowest free number, keeps an id handed out here earlier
  // from returning after its record is removed.
  std::uint64_t id = bookmarks.next_id + 1;
  while (in_use.count(id) != 0) ++id;
  bookmarks.next_id = id;
  return id;
}

bool folder_exists(const BookmarksFile& bookmarks, std::uint64_t id) {
  return std::any_of(bookmarks.folders.begin(), bookmarks.folders.end(),
                     [&](const BookmarkFolder& folder) { return folder.id == id; });
}

void normalize_bookmarks(BookmarksFile& bookmarks) {
  // The section's own folder list is not usable from here until the result is moved back in
  // further down.
  std::vector<BookmarkFolder> old_list = std::move(bookmarks.folders);
  std::vector<BookmarkFolder> result;
  std::vector<bool> placed(old_list.size(), false);
  // Each folder's children found once, so that an import of many folders costs no time per pair of them.
  std::map<FolderRef, std::vector<std::size_t>> children;
  for (std::size_t i = 0; i < old_list.size(); ++i) children[old_list[i].parent].push_back(i);
  // Holds the parents whose children are still to be placed, beginning with the top level.
  std::vector<FolderRef> stack{std::nullopt};
  while (!stack.empty()) {
    FolderRef parent = stack.back();
    stack.pop_back();
    auto found = children.find(parent);
    if (found == children.end()) continue;
    std::vector<std::size_t> group;
    for (std::size_t i : found->second) {
      // Two folders in a loaded file may share an id, which puts that id on the stack twice; the
      // second time its children are already placed and must not be added again.
      if (!placed[i]) group.push_back(i);
    }
    if (group.empty()) continue;
    std::stable_sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) {
      return std::tie(old_list[a].position, old_list[a].id) < std::tie(old_list[b].position, old_list[b].id);
    });
    // Going backwards leaves the group's first folder on top of the stack, so its children come
    // next. With A, B at the top level and C in A: B gets 1, A gets 0, then A is popped and C is
    // appended. Each position is the place in the sorted group, not the order of appending.
    for (std::size_t k = group.size(); k-- > 0;) {
      std::size_t i = group[k];
      placed[i] = true;
      stack.push_back(old_list[i].id);
      old_list[i].position = k;
      result.push_back(old_list[i]);
    }
  }
  for (std::size_t i = 0; i < old_list.size(); ++i) {
    // What is left hangs from a missing parent or a loop. If X names a missing parent and Y is
    // inside X, both become top-level folders; Y does not stay in X.
    if (placed[i]) continue;
    old_list[i].parent = std::nullopt;
    // The number of folders listed so far is above every top-level position given out, so these
    // come last. With A at the top level, B in A and a stray X, A has 0 and X gets 2; the next
    // normalisation closes the gap.
    old_list[i].position = result.size();
    result.push_back(old_list[i]);
  }
  bookmarks.folders = std::move(result);

  sort_in_bookmark_order(bookmarks.items);
  std::map<FolderRef, std::uint64_t> counters;
  // Relies on the sort just done. A folder value seen for the first time starts at 0, so positions
  // 2, 5, 5 in one folder become 0, 1, 2.
  for (auto& bookmark : bookmarks.items) bookmark.position = counters[bookmark.folder]++;
}

}  // namespace qv::store
