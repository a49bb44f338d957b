// Native file dialogs as the core sees them: what to ask, and the three ways a request can end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace qv::platform {

struct FileDialogRequest {
  enum class Mode { Open, Save, Folder };
  Mode mode = Mode::Open;
  std::string filter_name;              // one named file-type filter; empty: none
  std::vector<std::string> extensions;  // without the dot
  std::string proposed_name;            // save dialogs only; empty: none
  std::string folder;                   // the folder shown first; empty: the dialog's own choice
};

struct FileDialogAnswer {
  enum class Kind { Chosen, Cancelled, Dropped };
  Kind kind = Kind::Dropped;
  std::string path;  // Chosen only: the path in its display form

  static FileDialogAnswer chosen(std::string path) { return {Kind::Chosen, std::move(path)}; }
  static FileDialogAnswer cancelled() { return {Kind::Cancelled, {}}; }
  static FileDialogAnswer dropped() { return {Kind::Dropped, {}}; }
};

// Called once, on the main thread. A callback that is destroyed uncalled means the request was dropped.
using FileDialogCallback = std::function<void(FileDialogAnswer)>;

}  // namespace qv::platform

namespace qv::platform {

class Shell;

// Shows a file dialog from a worker thread and waits for its answer: a path, none when the user
// cancelled, or the failure "the file dialog closed without an answer" when the request was dropped.
// Never call it on the main thread, which must stay free to show the dialog.
Result<std::optional<std::string>> wait_for_file_dialog(Shell& shell, FileDialogRequest request);

}  // namespace qv::platform
