/*
 * Passes the page commands on, either by the calling window or by a tab id. Source and saving
 * return their own answers; developer tools and printing report only a status.
 */
#include "app/handlers/handlers.h"
#include "browser/browser_state.h"
#include "page/page_commands.h"
#include "page/page_source.h"
#include "page/save_page.h"

namespace qv::app::handlers {
namespace {

// Turns a status into a command's answer: null for success, otherwise the error text.
Result<Json> null_or_failure(const Status& status) {
  if (!status) return error(status.error());
  return Json(nullptr);
}

}  // namespace

Result<Json> view_source(CommandCall& call) { return page::view_source(call.browser_parts(), call.window_label()); }

Result<Json> view_source_for(CommandCall& call, std::string tab_id) {
  return page::view_source_for(call.browser(), tab_id);
}

Result<Json> save_page(CommandCall& call) { return page::save_page(call.browser_parts(), call.window_label()); }

Result<Json> toggle_devtools(CommandCall& call, std::string tab_id) {
  return null_or_failure(page::toggle_devtools(call.browser_parts(), tab_id));
}

Result<Json> print_tab(CommandCall& call, std::string tab_id) {
  return null_or_failure(page::print_tab(call.browser_parts(), tab_id));
}

}  // namespace qv::app::handlers
