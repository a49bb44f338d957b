/*
 * Passes the download commands on: the stored list and the folder setting go to the store, while
 * control, opening, revealing and the folder picker go to the page side. Their answers come back
 * unchanged, except in clear_downloads, which has none to pass on.
 */
#include "app/handlers/handlers.h"
#include "page/downloads.h"
#include "store/downloads.h"

namespace qv::app::handlers {

Result<Json> get_downloads(CommandCall& call) { return store::get_downloads(call.store()); }
Result<Json> remove_download(CommandCall& call, std::uint64_t id) { return store::remove_download(call.store(), id); }
Result<Json> clear_downloads(CommandCall& call) {
  store::clear_downloads(call.store());
  // Emitted after the store is cleared, so a chrome that reads the list on this event sees the
  // result.
  page::emit_downloads_changed(call.shell());
  return Json(nullptr);
}
Result<Json> control_download(CommandCall& call, std::uint64_t id, std::string action) {
  return page::control_download(call.downloads(), id, action);
}
Result<Json> open_download(CommandCall& call, std::uint64_t id) {
  return page::open_download(call.shell(), call.store(), id);
}
Result<Json> reveal_download(CommandCall& call, std::uint64_t id) {
  return page::reveal_download(call.shell(), call.store(), id);
}
Result<Json> get_download_dir(CommandCall& call) { return store::get_download_dir(call.store()); }
Result<Json> pick_download_dir(CommandCall& call) { return page::pick_download_dir(call.shell(), call.store()); }
Result<Json> clear_download_dir(CommandCall& call) { return store::clear_download_dir(call.store()); }

}  // namespace qv::app::handlers
