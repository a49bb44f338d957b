/*
 * Starts and ends sign-in state by running credential-store work on the shell's blocking pool and
 * folding each outcome into one status. Each such step can fail in two ways: an empty optional
 * when the job did not complete, and otherwise the job's own status inside it. begin_login fixes
 * the order of a sign-in: the random values are made and stored before the login tab opens, so a
 * callback cannot arrive ahead of the verifier it needs.
 */
#include "mirravel_id/sign_in_commands.h"

#include "mirravel_id/pending_login.h"
#include "mirravel_id/pkce.h"

namespace qv::mirravel_id {

Status begin_login(platform::Shell& shell, SignInServices& services, const OpenLoginTab& open_login_tab) {
  auto verifier = new_random_token();
  if (!verifier) return error("Could not create secure sign-in parameters.");
  auto state = new_random_token();
  if (!state) return error("Could not create secure sign-in parameters.");
  auto address = login_address(services.settings.identity_address, pkce_challenge(*verifier), *state);
  if (!address) return error(address.error());
  auto now = now_unix_seconds(services);
  if (!now) return error(now.error());
  std::string text = write_pending_login(PendingLogin{*verifier, *state, *now});

  // The job borrows `services` by reference, which holds because run_blocking waits for the job's
  // answer before this frame ends.
  auto stored = run_blocking(shell, [&services, text] { return store_pending_login(services, text); });
  if (!stored) return error("Could not securely prepare sign-in.");
  if (!*stored) return error(stored->error());

  auto opened = run_blocking(shell, [&open_login_tab, address = *address] { return open_login_tab(address); });
  if (!opened) return error("Could not open Mirravel ID in Quorvane.");
  // The pending entry is already written here, so it is taken back. The outcome of that clear is
  // dropped, because the caller needs the tab's error.
  if (!*opened) {
    (void)run_blocking(shell, [&services] { return clear_pending_login(services); });
    return error("Could not open Mirravel ID in a Quorvane tab: " + opened->error());
  }
  return ok_status();
}

Status cancel_login(platform::Shell& shell, SignInServices& services) {
  auto cleared = run_blocking(shell, [&services] { return clear_pending_login(services); });
  if (!cleared) return error("Could not cancel Mirravel ID sign-in.");
  return *cleared;
}

// The session goes first: if its removal fails, the pending sign-in is left untouched, and if only
// the second step fails the message can truthfully say the user is signed out.
Status sign_out_job(SignInServices& services) {
  auto removal = services.credentials->remove(platform::kMirravelIdCredentialService, platform::kSupabaseSessionUser);
  if (removal.is_failed()) {
    return error("Could not remove the Mirravel ID session from the system credential store: " + removal.failure);
  }
  if (auto cleared = clear_pending_login(services); !cleared) {
    return error("Signed out, but could not clear pending sign-in state: " + cleared.error());
  }
  return ok_status();
}

Status sign_out(platform::Shell& shell, SignInServices& services) {
  auto done = run_blocking(shell, [&services] { return sign_out_job(services); });
  if (!done) return error("Could not sign out of Mirravel ID.");
  return *done;
}

}  // namespace qv::mirravel_id
