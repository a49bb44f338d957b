#include "page/navigation_policy.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "mirravel_id/auth_callback.h"
#include "page/shortcut_bridge.h"
#include "util/log.h"
#include "util/text.h"
#include "util/url/url.h"

namespace qv::page {
namespace {

constexpr std::array<std::string_view, 6> kExternalSchemes = {"mailto", "tel", "sms", "callto", "webcal", "magnet"};
constexpr std::array<std::string_view, 3> kLoadableSchemes = {"http", "https", "about"};
constexpr std::size_t kLongestCallback = 8192;

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

bool is_sign_in_callback(const std::string& address) {
  auto url = url::parse(address);
  if (!url || url->scheme != "quorvane") return false;
  return url->host == std::optional<std::string>("auth") && !url->opaque_path && url->pathname() == "/callback" &&
         url->username.empty() && url->password.empty() && !url->port && !url->fragment &&
         url->href().size() <= kLongestCallback;
}

void open_external_url(platform::Shell& shell, std::string address) {
  shell.blocking_jobs().post([&shell, address = std::move(address)] {
    if (auto opened = shell.open_uri_with_system(address); !opened) {
      log_line("quorvane: could not open `" + cut_for_quote(address) + "`: " + opened.error());
    }
  });
}

bool on_navigation(const TabHookContext& context, const platform::NavigationRequest& request) {
  auto url = url::parse(request.url);
  if (!url) {
    log_line("[NAV] refuse " + cut_for_quote(request.url));
    return false;
  }
  const std::string& scheme = url->scheme;
  // The page bridge's intents never load and never reach the log: the address carries its token.
  if (scheme == kShortcutScheme) {
    handle_shortcut_navigation(context, *url);
    return false;
  }
  if (scheme == "quorvane") {
    if (is_sign_in_callback(url->href())) {
      auto* shell = context.shell;
      shell->workers().post([shell, link = url->href()] { mirravel_id::handle_auth_callback(*shell, link); });
    }
    return false;
  }
  if (one_of(kExternalSchemes, scheme)) {
    // Another program is started only for what the user asked for, never for a page on its own.
    if (request.user_gesture) open_external_url(*context.shell, url->href());
    return false;
  }
  if (one_of(kLoadableSchemes, scheme)) return true;
  log_line("[NAV] refuse " + cut_for_quote(url->href()));
  return false;
}

bool is_refused_scheme(std::string_view scheme) {
  return scheme != kShortcutScheme && scheme != "quorvane" && !one_of(kExternalSchemes, scheme) &&
         !one_of(kLoadableSchemes, scheme);
}

}  // namespace qv::page
