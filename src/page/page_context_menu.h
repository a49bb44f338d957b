// The native menu of a page, opened by a right-click inside a tab's page outside an editable field.
// The menu performs nothing itself: each item carries an identifier ("ctx-…") that the menu-event
// handler acts on, with the context recorded when the menu was shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_state.h"
#include "browser/records.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "util/result.h"

namespace qv::page {

// Whether a selection reads as a web address ("example.com", "example.com/path",
// "https://…"): trimmed, without inner white space, and either an http(s) address or a host part
// whose last dot is followed by two or more ASCII letters.
bool looks_like_address(std::string_view text);

// A label of more than 48 characters becomes its first 45, "…" and "”" (47 in all); a shorter one
// stays whole.
std::string cut_menu_label(std::string label);

// The page menu for `request`: the link section, the selection section, then the page actions.
std::vector<platform::MenuItem> page_menu_items(const browser::PageContextRequest& request);

// Pops `items` up at the pointer over the request's window and records the request as the menu
// context, in one main-thread step, so a choice always meets the context of the menu on screen.
// "no window labelled `{}`" (context unchanged) or the shell's popup failure (context recorded).
// Any thread; waits for the main thread.
Status popup_context_menu(platform::Shell& shell, browser::BrowserState& state,
                          const browser::PageContextRequest& request, std::vector<platform::MenuItem> items);

// Builds the page menu for `request` and pops it up over the request's window. Call from a worker;
// failures go to the standard error.
void show_page_context_menu(platform::Shell& shell, browser::BrowserState& state, browser::PageContextRequest request);

}  // namespace qv::page
