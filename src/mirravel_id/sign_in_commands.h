// The sign-in's commands that start and end sign-in state: begin_login, cancel_login and sign_out.
// Each runs in its command's task and does its credential-store work as blocking jobs.
#pragma once

#include <functional>
#include <string>

#include "mirravel_id/sign_in_services.h"
#include "platform/shell.h"
#include "util/result.h"

namespace qv::mirravel_id {

// Opens the login address as a new active tab of the calling window; answers the tab opening's error
// text on failure. Blocking: run as a blocking job.
using OpenLoginTab = std::function<Status(const std::string& address)>;

// A new verifier and state, kept as the pending sign-in (replacing any earlier one), and the login
// page opened in a new tab. When the tab cannot be opened the pending sign-in is cleared again.
Status begin_login(platform::Shell& shell, SignInServices& services, const OpenLoginTab& open_login_tab);

// Removes the pending sign-in; a missing one is success. The login tab stays open.
Status cancel_login(platform::Shell& shell, SignInServices& services);

// Removes the session, then the pending sign-in; missing entries are success.
Status sign_out(platform::Shell& shell, SignInServices& services);
// The blocking job of sign_out.
Status sign_out_job(SignInServices& services);

}  // namespace qv::mirravel_id
