/*
 * Loads a profile folder into a store of five locked sections and writes changed sections back
 * through a scheduler. A file that cannot be turned into its typed section gives an empty one and
 * a damaged flag. The flag links loading to saving: the first write of a flagged file moves the
 * old one aside and only then puts the new text in place.
 */
#include "store/store.h"

#include <string>

#include "store/settings.h"
#include "util/damaged_file.h"
#include "util/environment.h"
#include "util/text.h"
#include "util/time.h"

namespace qv::store {
namespace {

// Indexed by ProfileFile, as are the damage flags, so the order must match the enumerators.
constexpr std::array<std::string_view, 5> kFileNames = {"settings.json", "history.json", "bookmarks.json",
                                                        "downloads.json", "closed.json"};

// The parsed document of a profile file, by the common reading rules.
struct ReadOutcome {
  std::optional<Json> document;  // none: missing or unreadable
  bool damaged = false;          // the file exists but is unreadable, not UTF-8, or not one JSON document
};

// Keeps a missing file apart from a bad one: {none, false} means there is nothing to preserve,
// {none, true} means there are bytes to keep aside before a rewrite.
ReadOutcome read_profile_document(const std::filesystem::path& path) {
  if (!path_exists(path)) return {};
  auto text = read_profile_file(path);
  if (!text || !is_valid_utf8(*text)) return {std::nullopt, true};
  auto parsed = parse_json_strict(*text);
  if (!parsed) return {std::nullopt, true};
  return {std::move(*parsed), false};
}

// Reads one section's file with `reader`; a failure gives the empty section and marks the file damaged.
template <class T, class Reader>
T load_section(const std::filesystem::path& path, Reader reader, bool& damaged) {
  auto outcome = read_profile_document(path);
  damaged = outcome.damaged;
  if (!outcome.document) return T{};
  auto typed = reader(*outcome.document);
  // Well-formed JSON of the wrong shape counts as damage too, so the file is kept aside before the
  // empty section can overwrite it.
  if (!typed) {
    damaged = true;
    return T{};
  }
  return std::move(*typed);
}

}  // namespace

std::string_view profile_file_name(ProfileFile file) { return kFileNames[static_cast<std::size_t>(file)]; }

Store::Store(std::filesystem::path data_dir, Sections sections, std::array<bool, 5> damaged)
    : history(std::move(sections.history)),
      bookmarks(std::move(sections.bookmarks)),
      downloads(std::move(sections.downloads)),
      closed_tabs(std::move(sections.closed_tabs)),
      settings(std::move(sections.settings)),
      data_dir_(std::move(data_dir)),
      damaged_(damaged) {}

std::filesystem::path Store::file_path(ProfileFile file) const { return data_dir_ / profile_file_name(file); }

WriteGeneration Store::next_generation(ProfileFile file) const { return next_write_generation(file_path(file)); }

bool Store::damaged_file_pending(ProfileFile file) const {
  std::lock_guard guard(set_aside_lock_);
  return damaged_[static_cast<std::size_t>(file)];
}

// The flush has to run while the members are alive: queued writes call back into this object for
// the flag, its lock and the folder.
Store::~Store() { saves_.flush(); }

// The lock spans the check, the rename and the clearing, so a damaged file is moved once. The flag
// is cleared only after a successful rename, so a failed one is tried again at the next write.
Status Store::set_aside_if_damaged(ProfileFile file) {
  std::lock_guard guard(set_aside_lock_);
  auto& damaged = damaged_[static_cast<std::size_t>(file)];
  if (!damaged) return ok_status();
  if (auto kept = keep_damaged_file_aside(file_path(file)); !kept) return kept;
  damaged = false;
  return ok_status();
}

void Store::save_file(ProfileFile file, std::optional<WriteGeneration> generation,
                      std::function<std::string()> render) {
  auto path = file_path(file);
  // The callback holds a plain `this`, which stays valid because the destructor waits for queued
  // writes.
  saves_.save(path, generation.value_or(next_write_generation(path)), std::move(render),
              [this, file](const std::filesystem::path& target, std::string_view bytes,
                           WriteGeneration ticket) -> Status {
                if (auto kept = set_aside_if_damaged(file); !kept) return kept;
                return write_json_atomically(target, bytes, ticket);
              });
}

std::shared_ptr<Store> load_store(std::filesystem::path data_dir) {
  // 1. Existence probes: fresh when none of the six exists ("session.json" is only probed here).
  bool fresh = true;
  for (std::string_view name :
       {"settings.json", "history.json", "bookmarks.json", "downloads.json", "closed.json", "session.json"}) {
    if (path_exists(data_dir / name)) {
      fresh = false;
      break;
    }
  }

  std::array<bool, 5> damaged{};
  auto slot = [&](ProfileFile file) -> bool& { return damaged[static_cast<std::size_t>(file)]; };

  // 2 and 3. Settings: whether the object names "bui_complete", then the typed reading.
  Store::Sections sections;
  // Read here and not through load_section, because the raw document is needed for the key test
  // below.
  auto settings_path = data_dir / "settings.json";
  auto settings_document = read_profile_document(settings_path);
  slot(ProfileFile::Settings) = settings_document.damaged;
  // The typed record cannot answer this, as a missing key and a stored false both read as false.
  // In an existing profile, {"startup":"newTab"} lacks the key and the flag becomes true below,
  // while {"bui_complete":false} keeps false.
  bool key_present = settings_document.document && settings_document.document->is_object() &&
                     settings_document.document->contains("bui_complete");
  if (settings_document.document) {
    if (auto typed = read_settings_file(*settings_document.document)) {
      sections.settings = std::move(*typed);
    } else {
      slot(ProfileFile::Settings) = true;
    }
  }

  // 4. The first-run rule.
  if (!fresh && !key_present) sections.settings.bui_complete = true;

  // 5. The other sections.
  sections.history =
      load_section<HistoryFile>(data_dir / "history.json", read_history_file, slot(ProfileFile::History));
  sections.bookmarks =
      load_section<BookmarksFile>(data_dir / "bookmarks.json", read_bookmarks_file, slot(ProfileFile::Bookmarks));
  sections.downloads =
      load_section<DownloadsFile>(data_dir / "downloads.json", read_downloads_file, slot(ProfileFile::Downloads));
  sections.closed_tabs =
      load_section<ClosedTabsFile>(data_dir / "closed.json", read_closed_tabs_file, slot(ProfileFile::ClosedTabs));
  // Done while the sections are still local, so no lock is needed.
  mark_interrupted_downloads(sections.downloads);

  // 6 to 8.
  auto store = std::make_shared<Store>(std::move(data_dir), std::move(sections), damaged);
  // This matters for a fresh profile: at the next start the folder is no longer fresh, and without
  // a stored false it would count as set up.
  if (!key_present) save_settings(*store);
  return store;
}

}  // namespace qv::store
