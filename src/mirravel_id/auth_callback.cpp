/*
 * Takes a sign-in callback link from arrival to the token exchange. handle_auth_callback logs it
 * and moves the work to a worker, where run_auth_callback checks the link's form, reads its query,
 * consumes the pending login and posts the exchange. A link of the wrong form, or one that arrives
 * with no sign-in pending, ends silently; other failures are reported through emit_auth_result.
 */
#include "mirravel_id/auth_callback.h"

#include <set>

#include "mirravel_id/auth_result.h"
#include "mirravel_id/pending_login.h"
#include "mirravel_id/sign_in_services.h"
#include "mirravel_id/token_exchange.h"
#include "util/log.h"
#include "util/text.h"

namespace qv::mirravel_id {

std::optional<url::Url> parse_callback_link(std::string_view link) {
  auto url = url::parse(link);
  if (!url || url->scheme != "quorvane") return std::nullopt;
  if (url->host != std::optional<std::string>("auth") || url->opaque_path || url->pathname() != "/callback") {
    return std::nullopt;
  }
  if (!url->username.empty() || !url->password.empty() || url->port || url->fragment) return std::nullopt;
  // The limit applies to the address as serialized after parsing, which can be longer than the
  // received text.
  if (url->href().size() > kLongestCallbackLink) return std::nullopt;
  return url;
}

std::optional<CallbackQuery> read_callback_query(const url::Url& link) {
  CallbackQuery query;
  std::set<std::string> seen;
  for (auto& [name, value] : url::parse_form_urlencoded(link.query.value_or(""))) {
    // Any repeated name makes the query ambiguous, even one not used here: "code=a&code=b" and
    // "x=1&x=2" both give none.
    if (!seen.insert(name).second) return std::nullopt;
    if (name == "state") query.state = value;
    if (name == "code") query.code = value;
    if (name == "error") query.error = value;
  }
  return query;
}

std::string link_without_query(const std::string& link) { return link.substr(0, link.find_first_of("?#")); }

void handle_auth_callback(platform::Shell& shell, SignInServices& services, const std::string& link) {
  // The query is cut off before logging because it carries the authorization code and the state.
  log_line("[MIRRAVEL-ID] link received: " + cut_for_quote(link_without_query(link)));
  shell.workers().post([&shell, &services, link] { run_auth_callback(shell, services, link); });
}

void run_auth_callback(platform::Shell& shell, SignInServices& services, const std::string& link) {
  auto url = parse_callback_link(link);
  if (!url) return;
  auto query = read_callback_query(*url);
  if (!query) {
    // With no sign-in pending, a callback is nobody's answer (any page can fire one): no event, and no
    // window comes forward.
    auto pending = run_blocking(shell, [&services] { return sign_in_pending(services); });
    // Silent only when it is certain that nothing is pending; if that could not be read, the user
    // still gets the message.
    if (pending && !*pending) return;
    emit_auth_result(shell, "Mirravel ID returned an ambiguous sign-in response. Please try again.");
    return;
  }
  // Presence decides, not content: an empty "error=" also counts as an error.
  const bool has_error = query->error.has_value();
  // Runs before the error or code is acted on, so a callback whose state is not accepted ends with
  // that failure, whatever else it carries.
  auto consumed = run_blocking(shell, [&services, state = query->state, has_error] {
    return consume_pending_login(services, state, has_error);
  });
  // The result has three layers: no answer from the blocking step, then a failure with its own
  // text, then an empty value when no sign-in was pending.
  if (!consumed) {
    emit_auth_result(shell, "Could not read secure sign-in state.");
    return;
  }
  if (!*consumed) {
    emit_auth_result(shell, consumed->error());
    return;
  }
  if (!**consumed) return;  // no sign-in pending: dropped, as above
  if (has_error) {
    // "access_denied" is the OAuth code for a refused request, so it is worded as a cancellation.
    emit_auth_result(shell, *query->error == "access_denied"
                                ? "Sign-in was cancelled. You can try again when ready."
                                : "Mirravel ID could not complete sign-in. Please try again.");
    return;
  }
  if (!query->code || query->code->empty()) {
    emit_auth_result(shell, "Mirravel ID did not return an authorization code. Please try again.");
    return;
  }
  // The code and verifier are copied into the job, since the locals holding them end with this
  // function.
  shell.workers().post([&shell, &services, code = *query->code, verifier = (**consumed)->verifier] {
    exchange_authorization_code(shell, services, code, verifier);
  });
}

}  // namespace qv::mirravel_id
