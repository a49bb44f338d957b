// Changing what a tab shows: navigating to typed text or the home page, back and forward, reload and
// stop, and turning a failed load into the failed-load page.
//
// A tab that shows a web page has a content web view, which keeps the page's own history; a tab that
// shows anything else has none and the chrome draws it. Besides that, every tab keeps its own list of
// the targets that navigations gave it (`history`, `history_index`), which back and forward walk only
// while the tab has no web view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/address.h"
#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "platform/shell.h"
#include "util/result.h"

namespace qv::browser {

// The record part of a navigation, on the strip of the tab's window under the windows lock. With
// `record_navigation`: `predecessor_visit` becomes `latest_visit` (the tab's newest visit, read by the
// caller beforehand), and the target joins the tab's own list unless it is the current entry already;
// entries after the current one are dropped first. Then the target, the address and the loading flag
// (set for a web page only) change, and the title becomes the target's default title when it has one
// (a web page keeps its previous title until the page reports one). Fails only with "unknown tab id".
Status apply_tab_target(std::vector<BrowserTab>& strip, std::string_view tab_id, const TabTarget& target,
                        const std::string& address, bool record_navigation, std::optional<std::uint64_t> latest_visit);

// Gives an open tab a new target: applies it to the record, then builds or navigates the tab's web view
// for a web page (shown and focused when the tab is its window's active tab; a new one starts muted
// when the tab is) or closes it for anything else; then "tabs-changed" and a session save. Failures:
// "unknown tab id", "window unavailable", the build's failure. Nothing is rolled back.
Status load_tab_target(const BrowserParts& parts, std::string_view tab_id, const TabTarget& target,
                       bool record_navigation);

// "navigate_tab": reads `text` as typed text (an internal address, a web address, or a search with the
// current engine) and loads it. An address of another program (mailto:, tel:, ...) is handed to the
// system instead and the tab stays as it is. "empty address" for blank text.
Status navigate_tab_to(const BrowserParts& parts, std::string_view tab_id, std::string_view text);

// Notes (or forgets) the http form that a load of `view_label` falls back to, for a typed address that
// parse_address took as https without a scheme in the text.
void remember_http_fallback(BrowserState& state, std::string_view view_label, const ParsedAddress& parsed);

// The view's load of `url` ended before any response: the http address to load instead, once, when
// `url` is the guessed https address of the typed navigation. Forgets the view's fallback either way.
std::optional<std::string> take_http_fallback(BrowserState& state, std::string_view view_label, const std::string& url);

// The view's load got a response (`url` empty) or a load of another address began: no fallback any
// more.
void drop_http_fallback(BrowserState& state, std::string_view view_label, const std::string& url = "");

// Loads the http form of the tab's guessed https address in place of it: the tab's current entry and
// address become the http address, as if that had been typed. Runs on a worker.
void load_http_fallback(const BrowserParts& parts, const std::string& window_label, const std::string& view_label,
                        const std::string& http_url);

// The load of `url` in the tab web view `view_label` became a download. When it was the tab's own
// navigation (the tab's target is that address), the tab keeps what it showed: that entry leaves the
// tab's list and the tab goes back to the one before; a tab that had nothing before it (opened for
// the download alone) closes. A page's own navigation changed no record and changes nothing here.
// Runs on a worker.
void keep_tab_after_download(const BrowserParts& parts, const std::string& window_label, const std::string& view_label,
                             const std::string& url);

// "go_back" (-1) and "go_forward" (+1): in the page when the tab has a web view, else along the tab's
// own list (a step past either end does nothing).
Status go_history(const BrowserParts& parts, std::string_view tab_id, int step);

// "go_home": the home page setting read as typed text, or the New Tab page when none is set.
Status go_home(const BrowserParts& parts, std::string_view tab_id);

// "reload_tab": a failed load is tried again in a new web view; a web view is reloaded; a tab without
// one only gets "tabs-changed".
Status reload_tab(const BrowserParts& parts, std::string_view tab_id);

// "stop_tab": stops the page and clears the loading flag ("tabs-changed" only when it was set).
Status stop_tab(const BrowserParts& parts, std::string_view tab_id);

// A navigation of the tab web view `view_label` in `window_label` to `failed_url` failed for `reason`:
// the tab shows the failed-load page for that address (its web view closes; its own list is left as it
// was), so trying again and the saved session name the address that failed, not the page before it.
// An empty `failed_url` (a crashed page) keeps the tab's address. Nothing happens when no tab of that
// window carries the label. Runs on a worker.
void on_navigation_completed(const BrowserParts& parts, const std::string& window_label, const std::string& view_label,
                             LoadFailure reason, const std::string& failed_url = "");

}  // namespace qv::browser
