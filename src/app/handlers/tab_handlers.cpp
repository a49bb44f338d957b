/*
 * Answers the tab commands of the chromes by calling the browser layer and turning its results
 * into JSON. A failed status or result becomes an error, a success with nothing to report becomes
 * null, and a tab becomes its view. Commands on an existing tab name it by id, whereas opening,
 * reopening and the ready report work from the label of the calling window. No state is kept here,
 * so the rules for tabs and windows have to be changed in the browser functions.
 */
#include "app/handlers/handlers.h"
#include "browser/closed_tabs.h"
#include "browser/navigation.h"
#include "browser/restore.h"
#include "browser/tab_commands.h"
#include "browser/tab_marks.h"
#include "browser/tab_view.h"
#include "store/store.h"

namespace qv::app::handlers {
namespace {

// Null means only that the call succeeded; any new tab state has to reach the chrome by another
// way than this answer.
Result<Json> null_answer(const Status& status) {
  if (!status) return error(status.error());
  return Json(nullptr);
}

// The error check must come first, since `*tab` may be read only when the result holds a tab.
Result<Json> tab_answer(const Result<browser::BrowserTab>& tab) {
  if (!tab) return error(tab.error());
  return browser::tab_view_json(browser::tab_view_of(*tab));
}

}  // namespace

Result<Json> create_tab(CommandCall& call, std::optional<std::string> url,
                        std::optional<std::uint64_t> predecessor_visit_id) {
  // The result has two layers: an error when the call failed, and inside a success an optional
  // that may be empty. Both are tested before `**created` reads the tab.
  auto created = browser::create_tab(call.browser_parts(), call.window_label(), url, predecessor_visit_id);
  if (!created) return error(created.error());
  // Handed to the system's program for its scheme: no tab was opened.
  if (!*created) return Json(nullptr);
  return browser::tab_view_json(browser::tab_view_of(**created));
}

Result<Json> activate_tab(CommandCall& call, std::string tab_id) {
  return null_answer(browser::activate_tab(call.browser_parts(), tab_id));
}

Result<Json> focus_tab(CommandCall& call, std::string tab_id) {
  return null_answer(browser::focus_tab(call.browser_parts(), tab_id));
}

Result<Json> focus_page(CommandCall& call, std::string tab_id) {
  // Unlike `focus_tab`, success carries a value, which is answered in place of null.
  auto taken = browser::focus_page(call.browser_parts(), tab_id);
  if (!taken) return error(taken.error());
  return Json(*taken);
}

Result<Json> close_tab(CommandCall& call, std::string tab_id) {
  // This and the next two handlers differ only in which tabs they pick relative to `tab_id`: the
  // tab itself, the tabs except it, or those to its right.
  return null_answer(browser::close_tabs(call.browser_parts(), tab_id));
}

Result<Json> close_other_tabs(CommandCall& call, std::string tab_id) {
  return null_answer(browser::close_tabs_except(call.browser_parts(), tab_id));
}

Result<Json> close_tabs_to_right(CommandCall& call, std::string tab_id) {
  return null_answer(browser::close_tabs_right_of(call.browser_parts(), tab_id));
}

Result<Json> duplicate_tab(CommandCall& call, std::string tab_id) {
  // Answers the view of the new tab, not of the one named by `tab_id`, so the caller learns the
  // copy's own data.
  return tab_answer(browser::clone_tab(call.browser_parts(), tab_id));
}

Result<Json> reopen_tab(CommandCall& call) {
  auto reopened = browser::reopen_tab(call.browser_parts(), call.window_label());
  if (!reopened) return error(reopened.error());
  // An empty optional is no failure: the call went well but gave no tab, and the caller sees null
  // instead of an error.
  if (!*reopened) return Json(nullptr);
  return browser::tab_view_json(browser::tab_view_of(**reopened));
}

// Read from the store, while `get_open_tabs` reads the live browser state.
Result<Json> get_closed_tabs(CommandCall& call) { return browser::get_closed_tabs(call.store()); }

Result<Json> navigate_tab(CommandCall& call, std::string tab_id, std::string url) {
  return null_answer(browser::navigate_tab_to(call.browser_parts(), tab_id, url));
}

Result<Json> go_back(CommandCall& call, std::string tab_id) {
  // Back and forward share one function and differ only in the signed step: -1 here, 1 in
  // `go_forward`.
  return null_answer(browser::go_history(call.browser_parts(), tab_id, -1));
}

Result<Json> go_forward(CommandCall& call, std::string tab_id) {
  return null_answer(browser::go_history(call.browser_parts(), tab_id, 1));
}

Result<Json> go_home(CommandCall& call, std::string tab_id) {
  return null_answer(browser::go_home(call.browser_parts(), tab_id));
}

Result<Json> reload_tab(CommandCall& call, std::string tab_id) {
  return null_answer(browser::reload_tab(call.browser_parts(), tab_id));
}

Result<Json> stop_tab(CommandCall& call, std::string tab_id) {
  return null_answer(browser::stop_tab(call.browser_parts(), tab_id));
}

Result<Json> browser_ui_ready(CommandCall& call) {
  // On a start that restores the session, setup has already begun opening the saved tabs in
  // "main", so tabs may exist before this report arrives. The answer is a word for the start
  // state.
  auto ready = browser::browser_ui_ready(call.browser_parts(), call.window_label());
  if (!ready) return error(ready.error());
  return Json(std::string(browser::start_state_word(*ready)));
}

Result<Json> get_open_tabs(CommandCall& call) { return browser::get_open_tabs(call.browser()); }

Result<Json> set_tab_pinned(CommandCall& call, std::string tab_id, bool pinned) {
  return null_answer(browser::apply_tab_pinned(call.browser_parts(), tab_id, pinned));
}

Result<Json> set_tab_muted(CommandCall& call, std::string tab_id, bool muted) {
  // The answer is the state the browser layer returned, not an echo of the wanted `muted`, so the
  // chrome should show what comes back.
  auto now_muted = browser::apply_tab_muted(call.browser_parts(), tab_id, muted);
  if (!now_muted) return error(now_muted.error());
  return Json(*now_muted);
}

Result<Json> set_tab_group(CommandCall& call, std::string tab_id, std::optional<std::string> group_id,
                           std::optional<std::string> group_name, std::optional<std::string> group_color, bool remove) {
  // The optional values go on unchecked and unchanged. How id, name, color and `remove` combine is
  // decided in `apply_tab_group` alone.
  return null_answer(browser::apply_tab_group(call.browser_parts(), tab_id, group_id, group_name, group_color, remove));
}

Result<Json> toggle_tab_group(CommandCall& call, std::string tab_id) {
  // No wanted state is passed, unlike for pinning and muting, so a caller cannot ask for a
  // particular one and sending the command twice is not the same as once.
  return null_answer(browser::toggle_group_collapsed(call.browser_parts(), tab_id));
}

Result<Json> move_tab(CommandCall& call, std::string tab_id, std::size_t index) {
  // The index is unsigned, so it cannot be negative, but its upper bound is not checked here.
  return null_answer(browser::move_tab_within(call.browser_parts(), tab_id, index));
}

}  // namespace qv::app::handlers
