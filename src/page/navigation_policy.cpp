/*
 * Decides a navigation by the scheme of its parsed address and prepares addresses for the log. The
 * browser's own two schemes are taken first: their work is handed on and the page's navigation is
 * cancelled. After them scheme_use sorts the rest into load, system and refuse, and only load
 * answers true. Refused and unreadable addresses pass through log_page_address, which checks the
 * window's record keeping before it writes anything.
 */
#include "page/navigation_policy.h"

#include <string_view>

#include "browser/browser_state.h"
#include "browser/schemes.h"
#include "mirravel_id/auth_callback.h"
#include "page/shortcut_bridge.h"
#include "util/log.h"
#include "util/text.h"
#include "util/url/url.h"

namespace qv::page {
namespace {

constexpr std::size_t kLongestCallback = 8192;

}  // namespace

std::string address_for_log(std::string_view address) {
  if (auto url = url::parse(address)) {
    url->username.clear();
    url->password.clear();
    url->query.reset();
    url->fragment.reset();
    return cut_for_quote(url->href());
  }
  // Not an address the parser reads: what stands before any query or fragment, without user info.
  std::string_view kept = address.substr(0, address.find_first_of("?#"));
  if (auto authority = kept.find("//"); authority != std::string_view::npos) {
    std::string_view rest = kept.substr(authority + 2);
    auto at = rest.substr(0, rest.find('/')).rfind('@');
    if (at != std::string_view::npos) {
      return cut_for_quote(std::string(kept.substr(0, authority + 2)) + std::string(rest.substr(at + 1)));
    }
  }
  return cut_for_quote(kept);
}

void log_page_address(browser::BrowserState& browser, std::string_view window_label, std::string_view prefix,
                      std::string_view address, std::string_view suffix) {
  if (!browser::tab_keeps_records(browser, window_label)) return;
  log_line(std::string(prefix) + " " + address_for_log(address) + std::string(suffix));
}

bool is_sign_in_callback(const std::string& address) {
  auto url = url::parse(address);
  if (!url || url->scheme != "quorvane") return false;
  // The query is the one part left free, bounded only by the length of the whole address, which is
  // measured on the parsed form and not on the text as given.
  return url->host == std::optional<std::string>("auth") && !url->opaque_path && url->pathname() == "/callback" &&
         url->username.empty() && url->password.empty() && !url->port && !url->fragment &&
         url->href().size() <= kLongestCallback;
}

bool on_navigation(const TabHookContext& context, const platform::NavigationRequest& request) {
  auto url = url::parse(request.url);
  if (!url) {
    log_page_address(*context.browser, context.window_label, "[NAV] refuse", request.url);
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
      if (context.sign_in == nullptr) fatal("a sign-in callback came, but no sign-in services are placed");
      auto* shell = context.shell;
      auto* services = context.sign_in;
      // The address is copied into the task because `url` ends with this call. The shell and the
      // services go as plain pointers and must outlive the task.
      shell->workers().post(
          [shell, services, link = url->href()] { mirravel_id::handle_auth_callback(*shell, *services, link); });
    }
    return false;
  }
  const browser::SchemeUse use = browser::scheme_use(scheme);
  if (use == browser::SchemeUse::System) {
    // Another program is started only for what the user asked for, never for a page on its own.
    if (request.user_gesture) browser::open_with_system(*context.shell, url->href());
    return false;
  }
  if (use == browser::SchemeUse::Load) return true;
  log_page_address(*context.browser, context.window_label, "[NAV] refuse", url->href());
  return false;
}

// The two schemes that on_navigation handles itself are excepted first, since it never asks
// scheme_use about them.
bool is_refused_scheme(std::string_view scheme) {
  return scheme != kShortcutScheme && scheme != "quorvane" && browser::scheme_use(scheme) == browser::SchemeUse::Refuse;
}

}  // namespace qv::page
