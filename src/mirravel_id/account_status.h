// The command account_status: whether this device is signed in, as whom, until when, with which
// profile. Reading the status is also when an expired session, or that of a deactivated account, is
// deleted.
#pragma once

#include "mirravel_id/sign_in_services.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::mirravel_id {

// {"signedIn", "userId", "email", "expiresAt", "profile"}, all null but "signedIn" when signed out.
Json signed_out_status();

// Blocks on the credential store and the network: run it in the command's task.
Result<Json> account_status(SignInServices& services);

}  // namespace qv::mirravel_id
