// Opening tabs and building their content web views. open_tab is the only way a tab is created: every
// command, restore and menu that opens a tab calls it. A tab has a content web view only while it
// shows a web page; internal pages, unknown routes and failed loads are drawn by the chrome.
//
// Everything here may run on the main thread or on a worker. Shell work (windows, web views) always
// runs on the main thread: inline when already there, else handed over and awaited. No BrowserState
// lock is held while the shell is asked for anything.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "platform/shell.h"
#include "util/result.h"
#include "util/url/url.h"

namespace qv::browser {

inline constexpr std::string_view kNewTabAddress = "quorvane//newtab";

// The parsed address of a web target; none for any other target and for an address that does not parse.
std::optional<url::Url> web_address_of(const TabTarget& target);

// Whether build_tab_webview made a new web view or found the one the tab already had.
enum class ViewBuild { Built, Existing };

// Creates the content web view `view_label` (the tab identifier) in the window `window_label`, opening
// `address` as its first page. Storage: the session's folders for a registered window with a known,
// normal profile; ephemeral for a private window and for any window whose profile or session is
// unknown. Zoom: the level the window's views show (window_zoom). A tab already in
// the strip under that label passes on its muted flag. The view is placed on the content area; a view
// built `shown` (an active tab's) is asked to show in the same step, before the window lays it out and
// its first page starts, and any other is left hidden. The caller still shows an active tab's view (its
// bounds, its focus). When the shell already has a web view with that label, nothing is built. The view
// reports to the parts' page hooks. Failures: "window unavailable", or the shell's creation error.
enum class ViewShown { Hidden, Shown };
Result<ViewBuild> build_tab_webview(const BrowserParts& parts, std::string_view window_label,
                                    std::string_view view_label, const url::Url& address, ViewShown shown);

// Opens a tab at `address` at the end of the window's strip and makes it the active tab: the previous
// active tab is hidden, a web address gets its own web view (shown and focused), and the window gets
// "tabs-changed" and a session save. Answers a copy of the new record. Failures: "empty address" and
// "window unavailable" before anything changes; a failure to build the web view gives the active tab
// back to the tab that had it (and shows it again) and answers the build's failure.
Result<BrowserTab> open_tab(const BrowserParts& parts, std::string_view window_label, std::string_view address);
// The same, running `before_announcing` with the new record once the tab is in the strip and before
// "tabs-changed" tells the chrome of it (what the tab shows can be in place when the chrome asks).
Result<BrowserTab> open_tab_then(const BrowserParts& parts, std::string_view window_label, std::string_view address,
                                 const std::function<void(const BrowserTab&)>& before_announcing);

// Main-thread helpers for one web view by label; a label without a web view is no failure.
bool window_exists(platform::Shell& shell, std::string_view window_label);
bool has_content_view(platform::Shell& shell, std::string_view view_label);
void hide_content_view(platform::Shell& shell, std::string_view view_label);
// Places the view on its window's content area, shows it and gives it the focus, when it is still the
// window's active tab in `state`.
void show_content_view(platform::Shell& shell, BrowserState& state, std::string_view window_label,
                       std::string_view view_label);
void close_content_view(platform::Shell& shell, std::string_view view_label);
void mute_content_view(platform::Shell& shell, std::string_view view_label, bool muted);

}  // namespace qv::browser
