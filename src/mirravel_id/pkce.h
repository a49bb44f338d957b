// The proof key of a sign-in (S256) and the identity service's login address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace qv::mirravel_id {

// 32 bytes from the system's random source as unpadded Base64url: 43 characters of A-Z, a-z, 0-9,
// "-" and "_". None when the source fails. Used for the verifier and for the state.
std::optional<std::string> new_random_token();

// Unpadded Base64url of SHA-256 over the verifier's ASCII characters (not its random bytes).
std::string pkce_challenge(std::string_view verifier);

// `identity_address` + "/auth/connect/login" with the six pairs client_id, redirect_uri,
// code_challenge, code_challenge_method, state and response_type, form-encoded in that order.
// Fails with "Mirravel ID login URL is invalid" when the address does not parse.
Result<std::string> login_address(std::string_view identity_address, std::string_view challenge,
                                  std::string_view state);

// Whether `address` is the login page under `identity_address` (the same origin and path, whatever its
// query): its query carries a sign-in's state, so it is kept out of every record.
bool is_login_page(std::string_view address, std::string_view identity_address);
// The same under this run's identity service.
bool is_sign_in_page(std::string_view address);

}  // namespace qv::mirravel_id
