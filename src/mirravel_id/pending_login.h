// The sign-in in progress, kept in the credential entry "pending-pkce" between the start of a sign-in
// and its callback: writing it, clearing it, and consuming it once against a callback's state.
//
// Every function here blocks on the credential store: run it as a blocking job, never on the main
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mirravel_id/sign_in_services.h"
#include "util/result.h"

namespace qv::mirravel_id {

// A pending sign-in older than this many seconds is expired.
inline constexpr std::uint64_t kPendingLoginLifetime = 600;

inline constexpr const char* kExpiredSignIn = "This sign-in request has expired. Please try again.";
inline constexpr const char* kInvalidSignInResponse =
    "Mirravel ID returned an invalid sign-in response. Please start again.";

struct PendingLogin {
  std::string verifier;
  std::string state;
  std::uint64_t started_at = 0;  // whole seconds since the Unix epoch
  bool operator==(const PendingLogin&) const = default;
};

// Compact JSON: {"verifier":…,"state":…,"started_at":…}.
std::string write_pending_login(const PendingLogin& pending);
// The object (members in any order, unknown ones ignored) or the array [verifier, state, started_at].
Result<PendingLogin> read_pending_login(std::string_view text);

// "The system credential store is unavailable: {}" for the store's failure sentence.
std::string store_unavailable(std::string_view failure);

// Writes the pending entry, replacing an earlier one. Takes no lock.
Status store_pending_login(SignInServices& services, std::string_view text);
// Removes the pending entry (a missing one is success), under the pending-sign-in lock.
Status clear_pending_login(SignInServices& services);

// Whether a callback's state is the stored one: not empty, same length, every byte compared without
// stopping at the first difference.
bool same_state(std::string_view received, std::string_view stored);

// Reads, checks and (unless the callback carries "error") deletes the pending entry, all under the
// pending-sign-in lock, so one pending sign-in is consumed at most once. Answers the pending sign-in,
// none when no sign-in is pending (the callback is then nobody's to report), or the message to report.
Result<std::optional<PendingLogin>> consume_pending_login(SignInServices& services, std::string_view state,
                                                          bool has_error);

// Whether a sign-in is pending: true also when the store cannot tell, so a failure is still reported.
bool sign_in_pending(SignInServices& services);

}  // namespace qv::mirravel_id
