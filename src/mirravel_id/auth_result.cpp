/*
 * Reports how a sign-in ended: an event for the views, then the main window brought forward on the
 * main thread.
 */
#include "mirravel_id/auth_result.h"

namespace qv::mirravel_id {
namespace {

void show_main(platform::Shell& shell) {
  platform::Window* main_window = shell.window("main");
  if (main_window == nullptr) return;
  (void)main_window->show();
  main_window->focus();
}

}  // namespace

Json auth_result_payload(bool success, const std::string* message) {
  Json payload = Json::object();
  payload["success"] = success;
  payload["message"] = message != nullptr ? Json(*message) : Json(nullptr);
  return payload;
}

void emit_auth_result(platform::Shell& shell, const std::string& message) {
  // A failure is emitted before the window work is handed over, so it goes out even when "main"
  // does not exist.
  shell.emit_all(kAuthResultEvent, auth_result_payload(false, &message));
  shell.run_on_main([&shell] { show_main(shell); });
}

void emit_auth_success(platform::Shell& shell) {
  // The task holds shell by reference, so shell must outlive it.
  shell.run_on_main([&shell] {
    if (shell.window("main") == nullptr) return;
    shell.emit_all(kAuthResultEvent, auth_result_payload(true, nullptr));
    show_main(shell);
  });
}

}  // namespace qv::mirravel_id
