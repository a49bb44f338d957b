/*
 * Builds the menu of a page from the request alone: a group for a link, a group for selected text,
 * and the page's own items, which are there every time. Showing it stores the request in the
 * shared state under the window's label, where on_menu_event later takes it, so a chosen item
 * needs to bring back only its identifier.
 */
#include "page/page_context_menu.h"

#include "browser/browser_state.h"
#include "browser/main_thread.h"
#include "util/log.h"
#include "util/text.h"
#include "util/white_space.h"

namespace qv::page {
namespace {

constexpr std::size_t kLongestLabel = 48;
// With the ellipsis and the closing quotation mark added, a cut label comes to 47 characters,
// within the limit of 48.
constexpr std::size_t kCutLabelKeeps = 45;

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string fill(std::string_view before, std::string_view text, std::string_view after) {
  std::string label(before);
  label += text;
  label += after;
  return label;
}

platform::MenuItem item(std::string id, std::string label) { return {std::move(id), std::move(label)}; }
platform::MenuItem separator() { return {}; }

}  // namespace

// Judges by shape, without looking anything up. `example.com/a?b` has the host `example.com`, the
// ending `com` and the name `example`, and passes; `3.14` fails because its ending is not letters,
// and `e.g.` because nothing follows its last dot.
bool looks_like_address(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || contains_white_space(trimmed)) return false;
  if (trimmed.starts_with("http://") || trimmed.starts_with("https://")) return true;
  std::string_view host = trimmed.substr(0, trimmed.find_first_of("#/?"));
  std::size_t dot = host.rfind('.');
  // Refusing a dot at position 0 also guarantees that `name` is not empty, which front() and
  // back() below rely on.
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view ending = host.substr(dot + 1);
  if (ending.size() < 2) return false;
  for (char c : ending) {
    if (!is_ascii_letter(c)) return false;
  }
  std::string_view name = host.substr(0, dot);
  auto edge = [](char c) { return c == '-' || c == '.'; };
  return !edge(name.front()) && !edge(name.back());
}

std::string cut_menu_label(std::string label) {
  // A label that taking 48 characters leaves unchanged is short enough. A search label of 60
  // characters goes on to the next line, which keeps 45 and closes the quotation again.
  if (take_chars(label, kLongestLabel) == label) return label;
  return take_chars(label, kCutLabelKeeps) + "\u2026\u201D";
}

// The identifiers must match those that on_menu_event compares; one it does not know does nothing
// when chosen. The link and text groups each bring their own separator at the end, so a menu
// without them does not begin with one.
std::vector<platform::MenuItem> page_menu_items(const browser::PageContextRequest& request) {
  std::vector<platform::MenuItem> items;
  if (request.link) {
    items.push_back(item("ctx-open-link-tab", "Open link in new tab"));
    items.push_back(item("ctx-open-link-window", "Open link in new window"));
    items.push_back(item("ctx-copy-link", "Copy link address"));
    items.push_back(separator());
  }
  if (request.text) {
    const std::string& text = *request.text;
    items.push_back(item("ctx-copy", "Copy"));
    items.push_back(item("ctx-search", cut_menu_label(fill("Search for \u201C", text, "\u201D"))));
    // An extra offer beside the search, not a replacement for it: a selection such as
    // `example.com` gets both items.
    if (looks_like_address(text)) {
      items.push_back(item("ctx-open-selection", cut_menu_label(fill("Open \u201C", text, "\u201D in a new tab"))));
    }
    items.push_back(separator());
  }
  items.push_back(item("ctx-back", "Back"));
  items.push_back(item("ctx-forward", "Forward"));
  items.push_back(item("ctx-reload", "Reload"));
  items.push_back(separator());
  items.push_back(item("ctx-view-source", "View page source"));
  items.push_back(item("ctx-save-page", "Save page as\u2026"));
  items.push_back(item("ctx-copy-page-url", "Copy page address"));
  items.push_back(separator());
  items.push_back(item("ctx-print", "Print\u2026"));
  items.push_back(item("ctx-devtools", "Open DevTools"));
  return items;
}

Status popup_context_menu(platform::Shell& shell, browser::BrowserState& state,
                          const browser::PageContextRequest& request, std::vector<platform::MenuItem> items) {
  auto shown = browser::run_on_main_and_wait(shell, [&shell, &state, request, items = std::move(items)]() -> Status {
    platform::Window* window = shell.window(request.window_label);
    if (window == nullptr) return error("no window labelled `" + request.window_label + "`");
    // The context must be in place before the menu opens, or a choice would find nothing to act
    // on. It replaces one left by an earlier menu of this window that was closed without a choice,
    // and it is stored only once the window is known to exist.
    state.menu_context.with([&](auto& contexts) { contexts.insert_or_assign(request.window_label, request); });
    return window->popup_menu(items);
  });
  if (!shown) return error("the program is closing");
  return *shown;
}

void show_page_context_menu(platform::Shell& shell, browser::BrowserState& state, browser::PageContextRequest request) {
  // The items are made before the request is handed on, and the request travels with them because
  // the menu itself carries no link, text or tab.
  auto items = page_menu_items(request);
  if (auto shown = popup_context_menu(shell, state, request, std::move(items)); !shown) {
    log_line("quorvane: could not show a context menu: " + shown.error());
  }
}

}  // namespace qv::page
