// The signed-in session as the identity service hands it over and as the credential entry
// "supabase-session" keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace qv::mirravel_id {

struct MirravelIdUser {
  std::string id;
  std::optional<std::string> email;
  bool operator==(const MirravelIdUser&) const = default;
};

struct TokenResponse {
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_in = 0;
  MirravelIdUser user;
};

struct StoredSession {
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_at = 0;  // whole seconds since the Unix epoch
  MirravelIdUser user;
  bool operator==(const StoredSession&) const = default;
};

// The readers take one JSON document (white space around it allowed) by the record rules: an object
// with its members in any order and unknown ones skipped, or an array of all its values in order.
Result<MirravelIdUser> read_mirravel_id_user(const Json& value);
Result<TokenResponse> read_token_response(std::string_view text);
Result<StoredSession> read_stored_session(std::string_view text);
// The service's error code of a failed token answer ({"error": …}); none when absent or null.
Result<std::optional<std::string>> read_connect_error(std::string_view text);

// Compact JSON in the order access_token, refresh_token, expires_at, user {id, email}.
std::string write_stored_session(const StoredSession& session);

}  // namespace qv::mirravel_id
