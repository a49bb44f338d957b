#include "app/handlers/handlers.h"
#include "platform/file_dialog.h"
#include "store/bookmark_file_commands.h"
#include "store/browser_bookmarks.h"
#include "store/store.h"

namespace qv::app::handlers {
namespace {

// An import's answer: the number of bookmarks added. A successful read is told to the chromes even when
// it added nothing.
Result<Json> imported(CommandCall& call, const Result<std::uint64_t>& added) {
  if (!added) return error(added.error());
  emit_bookmarks_changed(call.shell());
  return Json(*added);
}

Result<Json> exported(const Result<std::uint64_t>& written) {
  if (!written) return error(written.error());
  return Json(*written);
}

// Filter "Bookmarks": the open dialog offers the JSON files and the HTML ("bookmarks.html") files an import
// reads, the save dialog the JSON export, proposing "bookmarks.json". Waited for on a worker: the path, or
// none when the user cancelled.
Result<std::optional<std::string>> ask_for_bookmarks_file(CommandCall& call, platform::FileDialogRequest::Mode mode) {
  platform::FileDialogRequest request;
  request.mode = mode;
  request.filter_name = "Bookmarks";
  request.extensions = {"json"};
  if (mode == platform::FileDialogRequest::Mode::Open) request.extensions = {"json", "html", "htm"};
  if (mode == platform::FileDialogRequest::Mode::Save) request.proposed_name = "bookmarks.json";
  return platform::wait_for_file_dialog(call.shell(), std::move(request));
}

}  // namespace

Result<Json> export_bookmarks_to_file(CommandCall& call, std::string path) {
  return exported(store::export_bookmarks_to_file(call.store(), path));
}
Result<Json> import_bookmarks_from_file(CommandCall& call, std::string path) {
  return imported(call, store::import_bookmarks_from_file(call.store(), path));
}
Result<Json> pick_bookmarks_file(CommandCall& call) {
  auto chosen = ask_for_bookmarks_file(call, platform::FileDialogRequest::Mode::Open);
  if (!chosen) return error(chosen.error());
  if (!*chosen) return Json(nullptr);
  return imported(call, store::import_bookmarks_from_file(call.store(), **chosen));
}
Result<Json> pick_bookmarks_export_path(CommandCall& call) {
  auto chosen = ask_for_bookmarks_file(call, platform::FileDialogRequest::Mode::Save);
  if (!chosen) return error(chosen.error());
  if (!*chosen) return Json(nullptr);
  return exported(store::export_bookmarks_to_file(call.store(), **chosen));
}
Result<Json> find_browser_bookmarks(CommandCall&) {
  return store::found_bookmarks_json(store::scan_browser_bookmarks());
}
Result<Json> import_found_bookmarks(CommandCall& call, std::string path) {
  return imported(call, store::import_found_bookmarks(call.store(), path));
}

}  // namespace qv::app::handlers
