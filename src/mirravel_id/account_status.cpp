/*
 * Turns the stored session into the status shown to the user. account_status reads the credential
 * store, checks the expiry against the current time and only then looks the profile up, so a
 * missing or expired session costs no lookup. Both the expired and the deactivated case delete the
 * entry before answering signed out. status_json gives signed-in and signed-out answers the same
 * keys.
 */
#include "mirravel_id/account_status.h"

#include "mirravel_id/pending_login.h"
#include "mirravel_id/profile_lookup.h"
#include "mirravel_id/session.h"

namespace qv::mirravel_id {
namespace {

const std::string kService(platform::kMirravelIdCredentialService);
const std::string kSessionUser(platform::kSupabaseSessionUser);

Json status_json(bool signed_in, Json user_id, Json email, Json expires_at, Json profile) {
  Json json = Json::object();
  json["signedIn"] = signed_in;
  json["userId"] = std::move(user_id);
  json["email"] = std::move(email);
  json["expiresAt"] = std::move(expires_at);
  json["profile"] = std::move(profile);
  return json;
}

// Deletes the session entry; a missing one counts as deleted.
Status delete_session(SignInServices& services, const char* failure_opening) {
  auto removal = services.credentials->remove(kService, kSessionUser);
  if (removal.is_failed()) return error(std::string(failure_opening) + removal.failure);
  return ok_status();
}

}  // namespace

Json signed_out_status() { return status_json(false, nullptr, nullptr, nullptr, nullptr); }

Result<Json> account_status(SignInServices& services) {
  auto read = services.credentials->get(kService, kSessionUser);
  if (read.is_missing()) return signed_out_status();
  if (read.is_failed()) {
    return error("Could not read the Mirravel ID session from the system credential store: " + read.failure);
  }
  auto session = read_stored_session(read.secret);
  // The unreadable entry is left in the store, so later calls give the same error until it is
  // replaced or removed.
  if (!session) return error("The Mirravel ID session in the system credential store is unreadable. Sign in again.");
  auto now = now_unix_seconds(services);
  if (!now) return error(now.error());
  // The second of expiry already counts as expired: with expires_at 1000, the session is valid at
  // 999 and expired at 1000.
  if (session->expires_at <= *now) {
    // A failed deletion is reported instead of signed out, because the entry may still be there on
    // the next read.
    if (auto deleted = delete_session(services, "Could not clear the expired Mirravel ID session: "); !deleted) {
      return error(deleted.error());
    }
    return signed_out_status();
  }

  // Stays null when the lookup cannot provide a profile, and the user still counts as signed in.
  Json profile = nullptr;
  auto looked_up = lookup_profile(services, *session);
  if (auto* found = std::get_if<AccountProfile>(&looked_up)) {
    if (found->deactivated) {
      if (auto deleted = delete_session(services, "Could not sign out the deactivated Mirravel ID: "); !deleted) {
        return error(deleted.error());
      }
      return signed_out_status();
    }
    profile = account_profile_json(*found);
  } else if (const auto& text = std::get<std::string>(looked_up); text != kProfileUnavailable) {
    // Only the text kProfileUnavailable is tolerated, so a passing lookup problem does not hide a
    // valid session; any other text fails the whole command.
    return error(text);
  }
  return status_json(true, session->user.id, json_or_null(session->user.email), session->expires_at,
                     std::move(profile));
}

}  // namespace qv::mirravel_id
