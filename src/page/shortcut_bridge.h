// The page bridge's intents: keys pressed and the right button used inside a page leave it as
// navigations to "quorvane-shortcut://<token>/<action>", which the navigation policy refuses and hands
// here. Every action but "context" goes to the chrome of the tab's window as the event "shortcut"; the
// context intent opens the page's native menu.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "browser/records.h"
#include "page/navigation_policy.h"
#include "platform/shell.h"
#include "util/crypto/siphash.h"
#include "util/url/url.h"

namespace qv::page {

inline constexpr std::string_view kShortcutScheme = "quorvane-shortcut";

// The 28 intents a page can send, by the names the content script writes (case-sensitive).
inline constexpr std::array<std::string_view, 28> kShortcutActions = {
    "new-tab",
    "new-window",
    "new-private-window",
    "close-tab",
    "reopen-tab",
    "reload",
    "stop",
    "back",
    "forward",
    "find",
    "focus-address",
    "zoom-in",
    "zoom-out",
    "zoom-reset",
    "toggle-fullscreen",
    "save-page",
    "view-source",
    "print",
    "devtools",
    "next-tab",
    "prev-tab",
    "tab-search",
    "toggle-bookmarks-bar",
    "bookmark-page",
    "show-history",
    "show-downloads",
    "show-settings",
    "context",
};

// The action named exactly `name`, or none.
std::optional<std::string_view> shortcut_action(std::string_view name);

// 32 lower-case hexadecimal digits made once per process from a key drawn from the system's random
// source, the same for every tab of every window. Only the content script's template and the bridge
// read it; it is never logged, stored or sent to the chrome. Thread-safe.
const std::string& bridge_token();

// The token a key gives: SipHash-1-3 of 0 under `key`, then of 1 under the key with its first half
// one greater (wrapping), each as 16 hexadecimal digits.
std::string bridge_token_from_key(crypto::SipKey key);

// The link under the pointer (at most 2,048 bytes; the last acceptable one) and the selection (its
// first 240 characters; a blank one is none) of a context intent's query.
browser::PageContextRequest parse_context_query(const std::string& window_label, const std::string& tab_label,
                                                const url::Url& url);

// Acts on a shortcut navigation of the tab in `context`: with the right token and a known action it
// starts a task that emits "shortcut" to the tab's window, or for "context" one that opens the page
// menu. Anything else is dropped without a word. Main thread; never waits.
void handle_shortcut_navigation(const TabHookContext& context, const url::Url& url);

// Whether the chrome takes the keys typed after `action` (the address bar, the find bar, tab search).
bool takes_typed_keys(std::string_view action);

// Emits "shortcut" with `action` to the window, from a worker, first moving the window's keyboard
// focus to its chrome for an action that takes typed keys; a failure reaches no one.
void emit_shortcut(platform::Shell& shell, std::string window_label, std::string action);

}  // namespace qv::page
