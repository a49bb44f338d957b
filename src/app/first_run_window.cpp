/*
 * Builds the window shown on the first run and hands over from it to "main". Setup can end by the
 * command in complete_bui or by the window's Destroyed event, which build_first_run_window listens
 * for. The command closes the window at its end, so its destruction can run the second path as
 * well; both paths repeat the same steps, and those steps must bear being done twice.
 */
#include "app/first_run_window.h"

#include "context/app_context.h"
#include "store/settings.h"

namespace qv::app {
namespace {

constexpr std::string_view kMainWindow = "main";

}  // namespace

platform::WindowConfig first_run_window_config() {
  platform::WindowConfig config = context::main_window_config();
  config.label = "setup";
  config.title = "Welcome to Quorvane";
  config.width = 900;
  config.height = 660;
  config.min_width = 760;
  config.min_height = 600;
  config.visible = true;
  config.decorations = true;
  config.resizable = false;
  return config;
}

// The listener keeps references to the shell and the store, so both must outlive the window.
Status build_first_run_window(platform::Shell& shell, store::Store& store) {
  auto created = shell.create_window(first_run_window_config());
  if (!created) return error(created.error());
  (*created)->add_event_listener([&shell, &store](const platform::WindowEvent& event) {
    if (event.kind != platform::WindowEventKind::Destroyed) return;
    on_setup_window_destroyed(shell, store);
  });
  return ok_status();
}

Result<Json> complete_bui(platform::Shell& shell, store::Store& store, std::string_view calling_window) {
  // The caller is the first-run window; "main" is never the window that goes away.
  platform::Window* caller = calling_window == kMainWindow ? nullptr : shell.window(calling_window);
  store::mark_bui_complete(store);
  shell.emit_all("bui-completed", Json(nullptr));
  if (caller != nullptr) caller->hide();
  platform::Window* main = shell.window(kMainWindow);
  if (main == nullptr) return error("main window is unavailable");
  if (auto shown = main->show(); !shown) return error(shown.error());
  main->focus();
  // Closed last: a failed step above returns early and leaves the caller hidden but still there.
  if (caller != nullptr) caller->close();
  return Json(nullptr);
}

void on_setup_window_destroyed(platform::Shell& shell, store::Store& store) {
  store::mark_bui_complete(store);
  shell.emit_all("bui-completed", Json(nullptr));
  if (platform::Window* main = shell.window(kMainWindow)) {
    (void)main->show();
    main->focus();
  }
}

}  // namespace qv::app
