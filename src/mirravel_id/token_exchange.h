// The token exchange: trades an accepted callback's code, with the pending sign-in's verifier, for a
// session at the identity service, keeps the session in the credential store and reports the outcome
// as "mirravel-id-auth-result".
#pragma once

#include <string>
#include <string_view>

#include "mirravel_id/session.h"
#include "mirravel_id/sign_in_services.h"
#include "platform/shell.h"
#include "util/result.h"

namespace qv::mirravel_id {

// The exchange's outcome before it is reported: the session to store, or the failure's message.
// Blocks on the network: a worker only. The code and the verifier go to the identity service and
// nowhere else.
Result<StoredSession> request_session(SignInServices& services, std::string_view code, std::string_view verifier);

// The message for a failed token answer's error code ("invalid_code" and the like).
std::string connect_error_message(const std::optional<std::string>& code);

// Writes the session to "supabase-session", replacing an earlier one. Blocking.
Status store_session(SignInServices& services, const StoredSession& session);

// The whole exchange as a task: request, store (as a blocking job), report.
void exchange_authorization_code(platform::Shell& shell, SignInServices& services, const std::string& code,
                                 const std::string& verifier);

}  // namespace qv::mirravel_id
