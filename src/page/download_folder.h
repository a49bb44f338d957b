// Where downloads go: the folder (the user's choice, else the desktop's downloads folder, else
// ~/Downloads) and a safe file name inside it. A name comes from the server or the address, so it is
// reduced to a plain base name that stays inside the folder, and never replaces a file that is there.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace qv::page {

// The longest base name, in bytes, before a " (n)" suffix: file systems allow 255.
inline constexpr std::size_t kDownloadNameLimit = 240;

// The suggested name as a safe base name: its last path component, without control characters,
// without leading or trailing dots and white space (no hidden files, no "." or ".."), valid UTF-8, at
// most kDownloadNameLimit bytes with its extension kept; "download" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// `name` inside `folder`, or with " (1)", " (2)", ... before its extension when `taken` says a path is
// in use.
std::filesystem::path free_download_path(const std::filesystem::path& folder, const std::string& name,
                                         const std::function<bool(const std::filesystem::path&)>& taken);

struct FolderChoice {
  std::optional<std::string> setting;           // the stored download folder
  std::optional<std::filesystem::path> system;  // the desktop's downloads folder
  std::optional<std::filesystem::path> home;    // the user's home folder
};

// The folder downloads go to, created with its parents: the setting when it is absolute and can be
// made, else the desktop's folder, else ~/Downloads. A setting that cannot be used writes one line to
// standard error. Fails when no folder can be made.
Result<std::filesystem::path> download_folder(const FolderChoice& choice);

}  // namespace qv::page
