/*
 * Keeps one sign-in's verifier, state and start time as compact JSON in a single credential entry.
 * Starting a sign-in serializes and stores the values; the callback passes its state to
 * consume_pending_login, which reads, parses, ages and compares the entry under one lock before it
 * gives the verifier out. The order of those checks decides which message the caller gets and
 * whether the entry survives.
 */
#include "mirravel_id/pending_login.h"

#include <array>

#include "mirravel_id/records.h"

namespace qv::mirravel_id {
namespace {

const std::string kService(platform::kMirravelIdCredentialService);
const std::string kPendingUser(platform::kPendingPkceUser);

// read_pending_login takes the values by index in this order. Verifier and state are both text, so
// swapping them here without changing the indexes would go unnoticed by the type checks.
constexpr std::array<FieldRule, 3> kPendingFields = {{{"verifier", true}, {"state", true}, {"started_at", true}}};

}  // namespace

std::string write_pending_login(const PendingLogin& pending) {
  Json json = Json::object();
  json["verifier"] = pending.verifier;
  json["state"] = pending.state;
  json["started_at"] = pending.started_at;
  return to_compact_text(json);
}

Result<PendingLogin> read_pending_login(std::string_view text) {
  auto json = parse_json_strict(text);
  if (!json) return error(json.error());
  auto values = read_record_fields(*json, kPendingFields);
  if (!values) return error(values.error());
  auto verifier = text_value((*values)[0]);
  auto state = text_value((*values)[1]);
  auto started_at = unsigned_value((*values)[2]);
  if (!verifier) return error(verifier.error());
  if (!state) return error(state.error());
  if (!started_at) return error(started_at.error());
  return PendingLogin{*verifier, *state, *started_at};
}

std::string store_unavailable(std::string_view failure) {
  return "The system credential store is unavailable: " + std::string(failure);
}

Status store_pending_login(SignInServices& services, std::string_view text) {
  if (auto written = services.credentials->set(kService, kPendingUser, text); !written) {
    return error("Could not securely prepare sign-in: " + written.error());
  }
  return ok_status();
}

Status clear_pending_login(SignInServices& services) {
  std::lock_guard lock(services.pending_login_lock);
  auto removal = services.credentials->remove(kService, kPendingUser);
  if (removal.is_failed()) return error("Could not clear secure sign-in state: " + removal.failure);
  return ok_status();
}

bool same_state(std::string_view received, std::string_view stored) {
  // Two empty texts have no differing byte and would match, so an empty received state is refused
  // first.
  if (received.empty() || received.size() != stored.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // Differences are gathered with OR, so a later byte cannot cancel an earlier one: "ab" against
    // "bb" gives 3 at the first byte and stays 3.
    difference |= static_cast<unsigned char>(received[i] ^ stored[i]);
  }
  return difference == 0;
}

bool sign_in_pending(SignInServices& services) {
  std::lock_guard lock(services.pending_login_lock);
  return !services.credentials->get(kService, kPendingUser).is_missing();
}

Result<std::optional<PendingLogin>> consume_pending_login(SignInServices& services, std::string_view state,
                                                          bool has_error) {
  // A clock before the epoch makes every pending sign-in too old.
  const std::uint64_t now = services.clock().value_or(UINT64_MAX);
  std::lock_guard lock(services.pending_login_lock);
  auto read = services.credentials->get(kService, kPendingUser);
  if (read.is_missing()) return std::optional<PendingLogin>{};
  if (read.is_failed()) return error("Could not read secure sign-in state: " + read.failure);
  auto pending = read_pending_login(read.secret);
  // The parser's detail is dropped and the entry stays in place until a new sign-in replaces it or
  // it is cleared.
  if (!pending) return error("The pending sign-in state is unreadable. Please start again.");

  // A start later than now counts as age 0 instead of wrapping to a huge unsigned number. Started
  // at 1000, a sign-in is still accepted at 1600 (age 600) and expired at 1601.
  const std::uint64_t age = now > pending->started_at ? now - pending->started_at : 0;
  if (age > kPendingLoginLifetime) {
    auto removal = services.credentials->remove(kService, kPendingUser);
    if (removal.is_failed()) return error("Could not clear expired sign-in state: " + removal.failure);
    return error(kExpiredSignIn);
  }
  // A wrong state leaves the entry stored, so a stray callback does not end the sign-in that is
  // still waiting for its own.
  if (!same_state(state, pending->state)) return error(kInvalidSignInResponse);
  if (has_error) return std::optional<PendingLogin>(std::move(*pending));
  auto removal = services.credentials->remove(kService, kPendingUser);
  // The verifier is handed out only once the entry is gone; if the removal fails, the caller gets
  // just the message.
  if (removal.is_failed()) return error("Could not consume secure sign-in state: " + removal.failure);
  return std::optional<PendingLogin>(std::move(*pending));
}

}  // namespace qv::mirravel_id
