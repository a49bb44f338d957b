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

Result<Json> null_answer(const Status& status) {
  if (!status) return error(status.error());
  return Json(nullptr);
}

Result<Json> tab_answer(const Result<browser::BrowserTab>& tab) {
  if (!tab) return error(tab.error());
  return browser::tab_view_json(browser::tab_view_of(*tab));
}

}  // namespace

Result<Json> create_tab(CommandCall& call) {
  return tab_answer(browser::create_tab(call.shell(), call.window_label(), call.optional_text("url"),
                                        call.optional_u64("predecessorVisitId")));
}

Result<Json> activate_tab(CommandCall& call) {
  return null_answer(browser::activate_tab(call.shell(), call.text("tabId")));
}

Result<Json> focus_tab(CommandCall& call) { return null_answer(browser::focus_tab(call.shell(), call.text("tabId"))); }

Result<Json> focus_page(CommandCall& call) {
  auto taken = browser::focus_page(call.shell(), call.text("tabId"));
  if (!taken) return error(taken.error());
  return Json(*taken);
}

Result<Json> close_tab(CommandCall& call) { return null_answer(browser::close_tabs(call.shell(), call.text("tabId"))); }

Result<Json> close_other_tabs(CommandCall& call) {
  return null_answer(browser::close_tabs_except(call.shell(), call.text("tabId")));
}

Result<Json> close_tabs_to_right(CommandCall& call) {
  return null_answer(browser::close_tabs_right_of(call.shell(), call.text("tabId")));
}

Result<Json> duplicate_tab(CommandCall& call) {
  return tab_answer(browser::clone_tab(call.shell(), call.text("tabId")));
}

Result<Json> reopen_tab(CommandCall& call) {
  auto reopened = browser::reopen_tab(call.shell(), call.window_label());
  if (!reopened) return error(reopened.error());
  if (!*reopened) return Json(nullptr);
  return browser::tab_view_json(browser::tab_view_of(**reopened));
}

Result<Json> get_closed_tabs(CommandCall& call) { return browser::get_closed_tabs(call.state<store::Store>()); }

Result<Json> navigate_tab(CommandCall& call) {
  return null_answer(browser::navigate_tab_to(call.shell(), call.text("tabId"), call.text("url")));
}

Result<Json> go_back(CommandCall& call) {
  return null_answer(browser::go_history(call.shell(), call.text("tabId"), -1));
}

Result<Json> go_forward(CommandCall& call) {
  return null_answer(browser::go_history(call.shell(), call.text("tabId"), 1));
}

Result<Json> go_home(CommandCall& call) { return null_answer(browser::go_home(call.shell(), call.text("tabId"))); }

Result<Json> reload_tab(CommandCall& call) {
  return null_answer(browser::reload_tab(call.shell(), call.text("tabId")));
}

Result<Json> stop_tab(CommandCall& call) { return null_answer(browser::stop_tab(call.shell(), call.text("tabId"))); }

Result<Json> browser_ui_ready(CommandCall& call) {
  auto ready = browser::browser_ui_ready(call.shell(), call.window_label());
  if (!ready) return error(ready.error());
  return Json(std::string(browser::start_state_word(*ready)));
}

Result<Json> get_open_tabs(CommandCall& call) { return browser::get_open_tabs(call.state<browser::BrowserState>()); }

Result<Json> set_tab_pinned(CommandCall& call) {
  return null_answer(browser::apply_tab_pinned(call.shell(), call.text("tabId"), call.flag("pinned")));
}

Result<Json> set_tab_muted(CommandCall& call) {
  auto muted = browser::apply_tab_muted(call.shell(), call.text("tabId"), call.flag("muted"));
  if (!muted) return error(muted.error());
  return Json(*muted);
}

Result<Json> set_tab_group(CommandCall& call) {
  return null_answer(browser::apply_tab_group(call.shell(), call.text("tabId"), call.optional_text("groupId"),
                                              call.optional_text("groupName"), call.optional_text("groupColor"),
                                              call.flag("remove")));
}

Result<Json> toggle_tab_group(CommandCall& call) {
  return null_answer(browser::toggle_group_collapsed(call.shell(), call.text("tabId")));
}

Result<Json> move_tab(CommandCall& call) {
  return null_answer(browser::move_tab_within(call.shell(), call.text("tabId"), call.index("index")));
}

}  // namespace qv::app::handlers
