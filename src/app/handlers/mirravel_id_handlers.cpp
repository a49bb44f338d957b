/*
 * Connects the account commands to the sign-in state held by the call. The three commands that
 * change it reduce their result to null or an error text, while account_status passes its answer
 * on directly.
 */
#include "app/handlers/handlers.h"
#include "browser/tabs.h"
#include "mirravel_id/account_status.h"
#include "mirravel_id/sign_in_commands.h"

namespace qv::app::handlers {

Result<Json> account_status(CommandCall& call) { return mirravel_id::account_status(call.sign_in()); }

Result<Json> begin_login(CommandCall& call) {
  platform::Shell& shell = call.shell();
  // Holds its own copies of the parts and the window label, so it does not depend on the call
  // staying alive.
  auto open_login_tab = [parts = call.browser_parts(),
                         window = call.window_label()](const std::string& address) -> Status {
    // The new tab opens in the window that asked; only success or failure goes back.
    auto opened = browser::open_tab(parts, window, address);
    if (!opened) return error(opened.error());
    return ok_status();
  };
  auto begun = mirravel_id::begin_login(shell, call.sign_in(), open_login_tab);
  if (!begun) return error(begun.error());
  return Json(nullptr);
}

Result<Json> cancel_login(CommandCall& call) {
  auto cancelled = mirravel_id::cancel_login(call.shell(), call.sign_in());
  if (!cancelled) return error(cancelled.error());
  return Json(nullptr);
}

Result<Json> sign_out(CommandCall& call) {
  auto signed_out = mirravel_id::sign_out(call.shell(), call.sign_in());
  if (!signed_out) return error(signed_out.error());
  return Json(nullptr);
}

}  // namespace qv::app::handlers
