/*
 * Turns an authorization code and its verifier into a stored session and announces how that ended.
 * request_session does the network part on the calling thread and yields either a complete session
 * or a message fit for the user. exchange_authorization_code then hands that session to
 * store_session as a blocking job and emits one result on whichever path it leaves by. Success is
 * announced only after the credential store has accepted the session.
 */
#include "mirravel_id/token_exchange.h"

#include "mirravel_id/auth_result.h"
#include "mirravel_id/pending_login.h"
#include "platform/http/json_body.h"
#include "util/text.h"
#include "util/url/url.h"
#include "util/white_space.h"

namespace qv::mirravel_id {
namespace {

constexpr const char* kUnreachable = "Could not reach Mirravel ID. Check your connection and try again.";
constexpr const char* kUnreadableSession = "Mirravel ID returned an unreadable sign-in response.";
constexpr const char* kGenericFailure = "Mirravel ID could not complete sign-in. Please try again.";
constexpr std::size_t kLongestReportedMessage = 240;

bool is_success(long status) { return status >= 200 && status <= 299; }

Json token_request_body(std::string_view code, std::string_view verifier) {
  Json body = Json::object();
  body["grant_type"] = "authorization_code";
  body["code"] = std::string(code);
  body["code_verifier"] = std::string(verifier);
  body["client_id"] = kClientId;
  body["redirect_uri"] = kRedirectAddress;
  return body;
}

// A lifetime of 0 counts as missing, because TokenResponse starts expires_in at 0 and such a
// session would be expired on arrival.
bool is_complete(const TokenResponse& answer) {
  return !is_blank(answer.access_token) && !is_blank(answer.refresh_token) && !is_blank(answer.user.id) &&
         answer.expires_in != 0;
}

}  // namespace

// An absent code equals none of these strings, so it gets the generic message just as an unknown
// code does.
std::string connect_error_message(const std::optional<std::string>& code) {
  if (code == "invalid_code" || code == "code_expired" || code == "invalid_code_verifier") {
    return "This sign-in link expired or could not be verified. Please try again.";
  }
  if (code == "invalid_client" || code == "invalid_redirect_uri") {
    return "This Quorvane build is not registered with Mirravel ID yet.";
  }
  return kGenericFailure;
}

Result<StoredSession> request_session(SignInServices& services, std::string_view code, std::string_view verifier) {
  if (!services.http) return error("Could not initialize secure sign-in.");
  // The path is appended as plain text, which is why the configured address must not end in a
  // slash or carry a query.
  auto endpoint = url::parse(services.settings.identity_address + "/api/connect/token");
  if (!endpoint || (endpoint->scheme != "https" && endpoint->scheme != "http")) return error(kUnreachable);

  platform::http::Request request;
  try {
    request = platform::http::json_request("POST", endpoint->href(), token_request_body(code, verifier));
  } catch (...) {
    return error("Could not prepare the secure sign-in request.");
  }
  request.total_timeout = services.request_timeout;
  request.max_redirects = 0;  // a 3xx answer is the final answer
  request.ca_file = services.settings.ca_file;

  auto outcome = services.http->fetch(request);
  // No response was completed. Without a response head the service counts as unreachable; with
  // one, the status decides: a 200 whose body broke off is an unreadable session, while a 500 is
  // the generic failure.
  if (!outcome) {
    const auto& failure = outcome.failure();
    if (failure.kind == platform::http::FailureKind::CouldNotStart)
      return error("Could not initialize secure sign-in.");
    if (!failure.head_received()) return error(kUnreachable);
    return error(is_success(*failure.status) ? kUnreadableSession : kGenericFailure);
  }
  const auto& response = outcome.response();
  // Redirects end up here too, since none is followed, so the code and verifier are not sent on to
  // another address.
  if (!is_success(response.status)) {
    auto code_of_error = read_connect_error(response.body);
    // A body that cannot be read as an error answer gives the generic message; the service's own
    // text is not shown to the user.
    std::string message = code_of_error ? connect_error_message(*code_of_error) : kGenericFailure;
    return error(take_chars(message, kLongestReportedMessage));
  }
  auto answer = read_token_response(response.body);
  if (!answer) return error(kUnreadableSession);
  if (!is_complete(*answer)) return error("Mirravel ID returned an incomplete sign-in session.");
  // The clock is read after the answer has arrived, so the time spent on the request is not taken
  // off the lifetime.
  auto now = now_unix_seconds(services);
  if (!now) return error(now.error());
  // Adds without wrapping: 1000 plus 3600 gives 4600, but a sum beyond the largest 64-bit value
  // stays at that value. A wrapped sum would make a long-lived session look long expired.
  const std::uint64_t expires_at = *now > UINT64_MAX - answer->expires_in ? UINT64_MAX : *now + answer->expires_in;
  return StoredSession{answer->access_token, answer->refresh_token, expires_at, answer->user};
}

Status store_session(SignInServices& services, const StoredSession& session) {
  std::string text;
  // An exception while writing the JSON becomes a status here, so the caller can report this cause
  // instead of a job that did not complete.
  try {
    text = write_stored_session(session);
  } catch (...) {
    return error("Could not prepare the Mirravel ID session for secure storage.");
  }
  auto written =
      services.credentials->set(platform::kMirravelIdCredentialService, platform::kSupabaseSessionUser, text);
  if (!written)
    return error("Could not save the Mirravel ID session to the system credential store: " + written.error());
  return ok_status();
}

void exchange_authorization_code(platform::Shell& shell, SignInServices& services, const std::string& code,
                                 const std::string& verifier) {
  auto session = request_session(services, code, verifier);
  if (!session) {
    emit_auth_result(shell, session.error());
    return;
  }
  // The job gets its own copy of the session, while `services` is borrowed for as long as
  // run_blocking waits.
  auto stored = run_blocking(shell, [&services, session = *session] { return store_session(services, session); });
  if (!stored) {
    emit_auth_result(shell, "Could not save the Mirravel ID session securely.");
    return;
  }
  if (!*stored) {
    emit_auth_result(shell, stored->error());
    return;
  }
  emit_auth_success(shell);
}

}  // namespace qv::mirravel_id
