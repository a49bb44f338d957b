/*
 * Runs each find command on the calling window, named by its label, and writes the state it gets
 * back as JSON. All the commands share write_find_state, so a chrome can read any answer the same
 * way, including the one to closing.
 */
#include "app/handlers/handlers.h"
#include "page/find_commands.h"

namespace qv::app::handlers {

// A missing query is handed on as missing, which is not the same as an empty one.
Result<Json> find_open(CommandCall& call, std::optional<std::string> query) {
  return page::write_find_state(page::find_open(call.browser_parts(), call.window_label(), query));
}

Result<Json> find_search(CommandCall& call, std::string query, bool case_sensitive) {
  return page::write_find_state(page::find_search(call.browser_parts(), call.window_label(), query, case_sensitive));
}

Result<Json> find_next(CommandCall& call) {
  return page::write_find_state(page::find_next(call.browser_parts(), call.window_label()));
}

Result<Json> find_previous(CommandCall& call) {
  return page::write_find_state(page::find_previous(call.browser_parts(), call.window_label()));
}

Result<Json> find_refresh(CommandCall& call) {
  return page::write_find_state(page::find_refresh(call.browser_parts(), call.window_label()));
}

Result<Json> find_close(CommandCall& call) {
  return page::write_find_state(page::find_close(call.browser_parts(), call.window_label()));
}

Result<Json> find_status(CommandCall& call) {
  return page::write_find_state(page::find_status(call.browser_parts(), call.window_label()));
}

}  // namespace qv::app::handlers
