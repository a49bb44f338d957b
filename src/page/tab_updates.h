// Small shared operations of the page hooks on tab records. A tab is found by its web-view label alone,
// in whichever window holds it now; unchanged facts change nothing and emit nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "platform/shell.h"

namespace qv::page {

// Runs `change(BrowserTab&)` on the first tab, over all windows in order, whose web-view label is
// `tab_label`, under the windows lock; answers what `change` answered (whether it changed something),
// or false without such a tab. `change` must not call the shell.
template <class Change>
bool change_tab(browser::BrowserState& state, std::string_view tab_label, Change&& change) {
  return state.windows.with([&](std::vector<browser::BrowserWindow>& windows) {
    for (auto& window : windows) {
      for (auto& tab : window.tabs) {
        if (tab.label == tab_label) return static_cast<bool>(change(tab));
      }
    }
    return false;
  });
}

// A load starts (the tab is loading and its address pending) or ends (neither).
void set_tab_loading(const browser::BrowserParts& parts, std::string_view tab_label, bool loading);
// A new page of a tab that shows a web page committed at `url` (blank text and about:blank keep the
// tab's address): the address is that page's, no longer pending, and the title is the address until
// the page reports its own, so the tab never pairs this page's address with the page before's title.
void set_tab_committed(const browser::BrowserParts& parts, std::string_view tab_label, const std::string& url);
// Sets the address of a tab that shows a web page; blank text and about:blank change nothing.
void set_tab_url(const browser::BrowserParts& parts, std::string_view tab_label, const std::string& url);
void set_tab_favicon(const browser::BrowserParts& parts, std::string_view tab_label, const std::string& favicon);
void set_tab_audio(const browser::BrowserParts& parts, std::string_view tab_label, bool playing);
void emit_tabs_changed_for_tab(const browser::BrowserParts& parts, std::string_view tab_label);

}  // namespace qv::page
