// The user's profile for the life of the process: the data folder and five sections, each behind its
// own lock. load_store builds it once at start; afterwards only the sections' own operations change it,
// and each change rewrites that section's file whole.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "store/bookmarks_file.h"
#include "store/closed_tabs_file.h"
#include "store/downloads_file.h"
#include "store/history_file.h"
#include "store/settings_file.h"
#include "util/atomic_write.h"
#include "util/locked.h"
#include "util/result.h"
#include "util/save_scheduler.h"

namespace qv::store {

// One section and the lock that guards exactly it.
template <class T>
using Section = Locked<T>;

// The files of the data folder that belong to the store.
enum class ProfileFile { Settings = 0, History = 1, Bookmarks = 2, Downloads = 3, ClosedTabs = 4 };

// "settings.json", "history.json", "bookmarks.json", "downloads.json", "closed.json".
std::string_view profile_file_name(ProfileFile file);

class Store {
 public:
  struct Sections {
    HistoryFile history;
    BookmarksFile bookmarks;
    DownloadsFile downloads;
    ClosedTabsFile closed_tabs;
    SettingsFile settings;
  };
  // `damaged` lists the files that existed but could not be read at start.
  Store(std::filesystem::path data_dir, Sections sections, std::array<bool, 5> damaged = {});
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::filesystem::path& data_dir() const { return data_dir_; }
  std::filesystem::path file_path(ProfileFile file) const;

  // A ticket ordering this file's writes; writers that save a copy after releasing their lock take it
  // while still holding the lock, so an older copy never replaces a newer one on disk.
  WriteGeneration next_generation(ProfileFile file) const;

  // Hands a snapshot of one profile file to the store's save scheduler: `render` makes the whole text
  // from a copy taken under the section's lock, with `generation` taken under that lock too (none:
  // a ticket is taken now). The write happens on the scheduler's writer thread. A file that existed
  // but could not be read at start is first renamed to "<name>.corrupt-<ms>" (once), so nothing the
  // user had is overwritten; when that rename fails the write is not made. A failed write leaves
  // memory ahead of disk until the next change of the file writes it again.
  void save_file(ProfileFile file, std::optional<WriteGeneration> generation, std::function<std::string()> render);

  // Waits until every snapshot handed over so far is on disk (or has failed): at exit, and in tests.
  void flush_saves() { saves_.flush(); }

  // Whether `file` was found damaged at start and has not been set aside yet (for tests and the log).
  bool damaged_file_pending(ProfileFile file) const;

  Section<HistoryFile> history;
  Section<BookmarksFile> bookmarks;
  Section<DownloadsFile> downloads;
  Section<ClosedTabsFile> closed_tabs;
  Section<SettingsFile> settings;

 private:
  Status set_aside_if_damaged(ProfileFile file);

  std::filesystem::path data_dir_;
  mutable std::mutex set_aside_lock_;  // a leaf lock: held only around the rename
  std::array<bool, 5> damaged_;
  SaveScheduler saves_;  // last: destroyed (and so flushed) before the members its writes use
};

// Builds the store from the data folder; cannot fail. Missing, unreadable and malformed files give empty
// sections silently (malformed ones are kept aside before their first rewrite). The first-run flag: a
// fresh folder (none of "settings.json", "history.json", "bookmarks.json", "downloads.json",
// "closed.json", "session.json" exists) or a settings file that names "bui_complete" keeps the value
// read (false when the typed reading failed); any other profile counts as set up. When "settings.json"
// does not name "bui_complete" (missing, unparsable, not an object, or an older file), it is written at
// once from the loaded store. Downloads left running or paused by an earlier run load as failed.
std::shared_ptr<Store> load_store(std::filesystem::path data_dir);

}  // namespace qv::store
