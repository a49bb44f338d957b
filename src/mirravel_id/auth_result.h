// The event "mirravel-id-auth-result" that ends every handled sign-in callback.
#pragma once

#include <string>

#include "platform/shell.h"
#include "util/json.h"

namespace qv::mirravel_id {

inline constexpr const char* kAuthResultEvent = "mirravel-id-auth-result";

// {"success": success, "message": message or null}.
Json auth_result_payload(bool success, const std::string* message);

// The failure report: the event to every chrome view, then "main" shown and focused when it exists.
// Any thread; the window work runs on the main thread.
void emit_auth_result(platform::Shell& shell, const std::string& message);

// The success report: only when "main" exists, the event with success and no message, then "main"
// shown and focused. Any thread.
void emit_auth_success(platform::Shell& shell);

}  // namespace qv::mirravel_id
