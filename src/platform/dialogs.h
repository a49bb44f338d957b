// What the shell's native save dialog is asked to show.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::platform {

// A named group of file extensions ("html", without the dot) the dialog offers.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
  bool operator==(const FileFilter&) const = default;
};

struct SaveDialogRequest {
  std::vector<FileFilter> filters;
  std::optional<std::filesystem::path> folder;  // none: the dialog's own default folder
  std::string file_name;                        // the proposed name
  bool operator==(const SaveDialogRequest&) const = default;
};

}  // namespace qv::platform
