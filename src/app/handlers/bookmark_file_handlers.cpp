#include "app/handlers/handlers.h"
#include "store/bookmark_file_commands.h"
#include "store/store.h"

namespace qv::app::handlers {

Result<Json> export_bookmarks_to_file(CommandCall& call, std::string path) {
  return store::export_bookmarks_to_file(call.state<store::Store>(), path);
}
Result<Json> import_bookmarks_from_file(CommandCall& call, std::string path) {
  return store::import_bookmarks_from_file(call.shell(), call.state<store::Store>(), path);
}
Result<Json> pick_bookmarks_file(CommandCall& call) {
  return store::pick_bookmarks_file(call.shell(), call.state<store::Store>());
}
Result<Json> pick_bookmarks_export_path(CommandCall& call) {
  return store::pick_bookmarks_export_path(call.shell(), call.state<store::Store>());
}
Result<Json> find_browser_bookmarks(CommandCall&) { return store::find_browser_bookmarks(); }
Result<Json> import_found_bookmarks(CommandCall& call, std::string path) {
  return store::import_found_bookmarks(call.shell(), call.state<store::Store>(), path);
}

}  // namespace qv::app::handlers
