// Profile files that exist but cannot be read are kept, never overwritten: before the first write
// replaces one, it is renamed to "<name>.corrupt-<ms>" beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace qv {

// Whether anything (a file, a folder, a link) is at `path`.
bool path_exists(const std::filesystem::path& path);

// The largest profile file a start reads, in bytes. What the program writes stays far below it (tab
// titles and addresses are bounded, an import adds a bounded amount); a larger file counts as damaged,
// so a hostile or broken file cannot make a start read and parse gigabytes.
inline constexpr std::uintmax_t kMaxProfileFileBytes = 128 * 1024 * 1024;

// A profile file's whole text; none when it cannot be read (read_file) or is larger than
// kMaxProfileFileBytes.
std::optional<std::string> read_profile_file(const std::filesystem::path& path);

// Renames `file` to "<name>.corrupt-<ms>" (the next free millisecond when that name is taken, so no
// earlier copy is replaced). A file that is gone already is fine; a failed rename is an error.
Status keep_damaged_file_aside(const std::filesystem::path& file);

// For a file whose damage is found only when it is about to be written: the first call for a path
// reads what is there and keeps it aside when it exists but cannot be read or `readable` refuses its
// text. Later calls do nothing (until a call has succeeded, each one checks again).
class FirstWriteCheck {
 public:
  explicit FirstWriteCheck(std::function<bool(std::string_view text)> readable) : readable_(std::move(readable)) {}

  Status before_write(const std::filesystem::path& file);

 private:
  std::function<bool(std::string_view)> readable_;
  std::mutex lock_;
  std::filesystem::path checked_;
};

}  // namespace qv
