// The decision over every navigation of a tab's content web view: web and about addresses load;
// shortcut and sign-in links enter the browser; addresses of other programs go to the system; the
// rest is refused.
#pragma once

#include <string>
#include <string_view>

#include "browser/browser_parts.h"
#include "mirravel_id/sign_in_services.h"
#include "platform/content_view.h"
#include "platform/shell.h"

namespace qv::page {

// One engine event of a tab: the pieces its hooks work on, the window that holds the tab now (empty
// when none does) and the tab.
struct TabHookContext {
  platform::Shell* shell;
  browser::BrowserState* browser;
  store::Store* store;
  mirravel_id::SignInServices* sign_in;  // the sign-in callback's services
  std::string window_label;
  std::string tab_label;
  browser::TabPageHooks* page_hooks = nullptr;            // the hooks a tab's web view is built with
  permissions::PermissionContext* permissions = nullptr;  // none: no site permissions are placed
};

// The context's pieces as the windows-and-tabs work takes them.
inline browser::BrowserParts parts_of(const TabHookContext& context) {
  return browser::BrowserParts{*context.shell, *context.browser, *context.store, context.page_hooks,
                               context.permissions};
}

// True lets the navigation proceed. Answers at once: everything it hands on runs as a task.
bool on_navigation(const TabHookContext& context, const platform::NavigationRequest& request);

// The form of an address that the log may show: without user name, password, query and fragment (the
// places where pages carry sign-in states, tokens and personal values), cut to the quoting length.
std::string address_for_log(std::string_view address);

// Writes "<prefix> <address for the log><suffix>" ("[NAV] allow", "[LOAD]", "[POPUP] tab") unless the
// window keeps no records: a private window's addresses (and those of a window not known yet) never
// reach the log.
void log_page_address(browser::BrowserState& browser, std::string_view window_label, std::string_view prefix,
                      std::string_view address, std::string_view suffix = {});

// Whether an address is exactly the sign-in callback: host "auth", path "/callback", no user name,
// password, port or fragment, at most 8,192 bytes.
bool is_sign_in_callback(const std::string& address);

// Whether on_navigation refuses every address of `scheme` (lower-case) as one the browser does not open.
bool is_refused_scheme(std::string_view scheme);

}  // namespace qv::page
