#include "app/first_run_window.h"

#include "context/app_context.h"
#include "store/settings_commands.h"
#include "store/store.h"

namespace qv::app {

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

Status build_first_run_window(platform::Shell& shell) {
  auto created = shell.create_window(first_run_window_config());
  if (!created) return error(created.error());
  (*created)->add_event_listener([&shell](const platform::WindowEvent& event) {
    if (event.kind != platform::WindowEventKind::Destroyed) return;
    store::on_setup_window_destroyed(shell, shell.state<store::Store>());
  });
  return ok_status();
}

}  // namespace qv::app
