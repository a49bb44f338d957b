#include "app/handlers/handlers.h"
#include "browser/layout.h"
#include "browser/tab_view.h"
#include "browser/window_zoom.h"
#include "browser/windows.h"

namespace qv::app::handlers {
namespace {

// The synchronous window commands act on the calling chrome's window, which must still exist.
Status require_window(CommandCall& call) {
  if (call.window() == nullptr) return error("window not found");
  return ok_status();
}

Result<Json> label_answer(Result<std::string> label) {
  if (!label) return error(label.error());
  return Json(*label);
}

}  // namespace

Result<Json> get_tabs(CommandCall& call) { return browser::get_tabs(call.browser(), call.window_label()); }

Result<Json> create_window(CommandCall& call) { return label_answer(browser::create_window(call.window_parts())); }

Result<Json> create_private_window(CommandCall& call) {
  return label_answer(browser::create_private_window(call.window_parts()));
}

Result<Json> window_info(CommandCall& call) {
  if (auto found = require_window(call); !found) return error(found.error());
  return browser::window_info(call.browser(), call.window_label());
}

// Runs on a worker: the window is not looked up here (the shell's windows belong to the main thread);
// a window that has gone simply has no web views left to zoom.
Result<Json> zoom_window(CommandCall& call, std::string direction) {
  auto zoom = browser::zoom_direction_from_word(direction);
  return Json(browser::zoom_window(call.browser_parts(), call.window_label(), *zoom));
}

Result<Json> get_zoom(CommandCall& call) {
  if (auto found = require_window(call); !found) return error(found.error());
  return Json(browser::window_zoom(call.browser_parts(), call.window_label()));
}

Result<Json> set_chrome_height(CommandCall& call, double height) {
  if (auto found = require_window(call); !found) return error(found.error());
  if (auto set = browser::set_chrome_height(call.shell(), call.browser(), call.window_label(), height); !set) {
    return error(set.error());
  }
  return Json(nullptr);
}

Result<Json> set_panel_width(CommandCall& call, double width) {
  if (auto found = require_window(call); !found) return error(found.error());
  browser::set_panel_width(call.shell(), call.browser(), call.window_label(), width);
  return Json(nullptr);
}

Result<Json> set_find_height(CommandCall& call, double height) {
  if (auto found = require_window(call); !found) return error(found.error());
  browser::set_find_height(call.shell(), call.browser(), call.window_label(), height);
  return Json(nullptr);
}

}  // namespace qv::app::handlers
