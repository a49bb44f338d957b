/*
 * Moves tabs between windows, either by a direct command or through a drag. A drag is recorded in
 * the browser state when it begins, can be looked up by a window as pending, and finishes with a
 * drop or an end. The drop also hands over what was pending when its command arrived, read from
 * `on_arrival`, so that it need not rely only on the state at the time it runs.
 */
#include "app/handlers/handlers.h"
#include "browser/tab_moves.h"
#include "page/tab_context_menu.h"

namespace qv::app::handlers {
namespace {

Result<Json> null_answer(const Status& status) {
  if (!status) return error(status.error());
  return Json(nullptr);
}

}  // namespace

Result<Json> move_tab_to_window(CommandCall& call, std::string tab_id, std::string window, std::size_t index) {
  return null_answer(browser::transfer_tab(call.browser_parts(), tab_id, window, index));
}

Result<Json> move_tab_to_new_window(CommandCall& call, std::string tab_id) {
  // Success answers the label that `detach_tab` gave instead of null.
  auto label = browser::detach_tab(call.browser_parts(), tab_id);
  if (!label) return error(label.error());
  return Json(*label);
}

Result<Json> begin_tab_drag(CommandCall& call, std::string tab_id) {
  // The drag is recorded before the release watch starts, so a release noticed at once finds the
  // drag already there.
  browser::begin_tab_drag(call.browser(), call.window_label(), tab_id);
  browser::watch_tab_drag_release(call.browser_parts(), call.window_label(), tab_id);
  return Json(nullptr);
}

Result<Json> end_tab_drag(CommandCall& call) {
  browser::end_tab_drag(call.browser_parts(), call.window_label());
  return Json(nullptr);
}

Result<Json> pending_tab_drag(CommandCall& call) {
  auto drag = browser::find_pending_drag(call.browser(), call.window_label());
  // No pending drag is an ordinary answer, null, and not an error.
  if (!drag) return Json(nullptr);
  return browser::pending_tab_drag_json(*drag);
}

// Works from `AppParts`, so it needs no `CommandCall`, and gives the same JSON or null as
// `pending_tab_drag`. `parts.browser` must be set before this is called.
Json pending_drag_on_arrival(const AppParts& parts, const std::string& window_label) {
  auto drag = browser::find_pending_drag(placed(parts.browser, "the browser state"), window_label);
  return drag ? browser::pending_tab_drag_json(*drag) : Json(nullptr);
}

Result<Json> drop_tab_into_window(CommandCall& call, std::size_t index) {
  std::optional<browser::PendingTabDrag> drag;
  // Anything but an object, such as null for no pending drag, leaves `drag` empty. Missing members
  // fall back to empty text and false: {"tabId": "a"} gives tab "a", no source window, no title
  // and not acceptable.
  if (const Json& seen = call.on_arrival(); seen.is_object()) {
    drag = browser::PendingTabDrag{seen.value("tabId", ""), seen.value("sourceWindow", ""), seen.value("title", ""),
                                   seen.value("acceptable", false)};
  }
  auto dropped = browser::drop_tab_into_window(call.browser_parts(), call.window_label(), index, drag);
  if (!dropped) return error(dropped.error());
  return Json(*dropped);
}

Result<Json> show_tab_menu(CommandCall& call, std::string tab_id) {
  return null_answer(page::show_tab_menu(call.browser_parts(), call.window_label(), tab_id));
}

}  // namespace qv::app::handlers
