// The window-state facility's memory: per window label, the size and whether it was maximized, kept
// in ".window-state.json" of the data folder. GTK cannot place a window, so position is not kept.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qv::platform {

struct StoredWindowState {
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool operator==(const StoredWindowState&) const = default;
};

class WindowStateFile {
 public:
  explicit WindowStateFile(std::filesystem::path path);

  std::optional<StoredWindowState> find(const std::string& label) const;
  // Remembers a window's state and writes the file.
  void remember(const std::string& label, StoredWindowState state);

 private:
  std::filesystem::path path_;
  mutable std::mutex lock_;
  std::map<std::string, StoredWindowState> states_;
};

}  // namespace qv::platform
