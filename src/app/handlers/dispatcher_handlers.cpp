/*
 * Flips the calling window between fullscreen and normal, and passes on what the call holds about
 * the previous run.
 */
#include "app/handlers/handlers.h"
#include "app/previous_run.h"

namespace qv::app::handlers {

Result<Json> toggle_fullscreen(CommandCall& call) {
  platform::Window* window = call.window();
  if (window == nullptr) return error("window not found");
  auto fullscreen = window->is_fullscreen();
  if (!fullscreen) return error(fullscreen.error());
  if (auto set = window->set_fullscreen(!*fullscreen); !set) return error(set.error());
  // Answers the state asked for, not one read back.
  return Json(!*fullscreen);
}

Result<Json> previous_run(CommandCall& call) { return app::previous_run(call.previous_run()); }

}  // namespace qv::app::handlers
