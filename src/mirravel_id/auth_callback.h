// The sign-in callback: the link "quorvane://auth/callback?state=…&code=…" that ends a sign-in,
// whether a tab navigated to it or the system handed it over (at start or from a second start).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mirravel_id/sign_in_services.h"
#include "platform/shell.h"
#include "util/url/url.h"

namespace qv::mirravel_id {

inline constexpr std::size_t kLongestCallbackLink = 8192;

// The parsed link when it is exactly the callback: scheme "quorvane", host "auth" (as written, so
// "AUTH" is not it), path "/callback", no user name, password, port or fragment, at most 8,192 bytes.
std::optional<url::Url> parse_callback_link(std::string_view link);

// What the callback's query says, once its names are known to be unique.
struct CallbackQuery {
  std::string state;  // empty when absent
  std::optional<std::string> code;
  std::optional<std::string> error;  // present even when its value is empty
};

// The query's pairs, or none when a name occurs twice (names compared after decoding).
std::optional<CallbackQuery> read_callback_query(const url::Url& link);

// Takes one link delivered to the program and returns at once: the work runs as a task. A link that
// is not the callback is ignored without a trace; the outcome reaches the chrome as
// "mirravel-id-auth-result". One stderr line acknowledges the link without its query; nothing from the
// query is ever logged.
void handle_auth_callback(platform::Shell& shell, SignInServices& services, const std::string& link);

// The link without its query and fragment (which carry the code and the state), for the log line.
std::string link_without_query(const std::string& link);

// The callback task itself (tests call it directly).
void run_auth_callback(platform::Shell& shell, SignInServices& services, const std::string& link);

}  // namespace qv::mirravel_id
