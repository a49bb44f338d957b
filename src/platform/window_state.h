// The window-state facility's memory: per window label, the size, whether it was maximized and the
// height of its chrome's bars, kept in ".window-state.json" of the data folder. GTK cannot place a
// window, so position is not kept.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "util/save_scheduler.h"

namespace qv::platform {

struct StoredWindowState {
  int width = 0;
  int height = 0;
  bool maximized = false;
  double chrome_height = 0.0;  // in logical pixels; 0 when not known
  bool operator==(const StoredWindowState&) const = default;
};

class WindowStateFile {
 public:
  // Reads the file; one that is there but cannot be read as an object remembers nothing and is kept
  // aside as "<name>.corrupt-<ms>" before the first write replaces it.
  explicit WindowStateFile(std::filesystem::path path);

  std::optional<StoredWindowState> find(const std::string& label) const;
  // Remembers a window's state; the file is written on the writer thread.
  void remember(const std::string& label, StoredWindowState state);
  // Waits until every write handed over so far is on disk.
  void flush() { saves_.flush(); }

 private:
  Status keep_damaged_aside();

  std::filesystem::path path_;
  mutable std::mutex lock_;
  std::map<std::string, StoredWindowState> states_;
  std::mutex damaged_lock_;  // a leaf lock, held around the rename only
  bool damaged_ = false;
  SaveScheduler saves_;  // last: flushed before the members its writes use go away
};

}  // namespace qv::platform
