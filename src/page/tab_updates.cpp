/*
 * Records what a web view reports about its page on the tab that carries its label. Each setter
 * edits the record through change_tab, under the windows lock, and stops when nothing differed.
 * Otherwise the lock is released before emit_tabs_changed_for_tab looks up the holding window and
 * emits for it, because a change callback must not call the shell. Loading, address and commit
 * changes also save the session; favicon and audio changes are only emitted.
 */
#include "page/tab_updates.h"

#include "browser/browser_state.h"
#include "browser/session.h"
#include "browser/tab_view.h"
#include "util/white_space.h"

namespace qv::page {
namespace {

// Folds A to Z only, so "About:Blank" equals "about:blank", while other bytes must match exactly.
// The length test comes first because the loop indexes both texts by the length of `a`.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Takes the windows lock anew after the change, so a tab that moved in between is announced in its
// present window, and one that closed is not announced.
void emit_tabs_changed_for_tab(const browser::BrowserParts& parts, std::string_view tab_label) {
  auto& state = parts.state;
  auto window_label =
      state.windows.with([&](std::vector<browser::BrowserWindow>& windows) -> std::optional<std::string> {
        for (const auto& window : windows) {
          for (const auto& tab : window.tabs) {
            if (tab.label == tab_label) return window.label;
          }
        }
        return std::nullopt;
      });
  if (window_label) browser::emit_tabs_changed(parts.shell, state, *window_label);
}

void set_tab_loading(const browser::BrowserParts& parts, std::string_view tab_label, bool loading) {
  bool changed = change_tab(parts.state, tab_label, [&](browser::BrowserTab& tab) {
    // Both flags must match to count as unchanged: after a commit in mid-load the tab is loading
    // but not pending, and another start must mark it pending again.
    if (tab.loading == loading && tab.pending == loading) return false;
    tab.loading = loading;
    tab.pending = loading;
    return true;
  });
  if (!changed) return;
  emit_tabs_changed_for_tab(parts, tab_label);
  browser::save_session(parts.state);
}

void set_tab_url(const browser::BrowserParts& parts, std::string_view tab_label, const std::string& url) {
  std::string_view trimmed = trim_white_space(url);
  // The trimmed text serves only this test; the address is stored as it was given.
  if (trimmed.empty() || equals_ignoring_ascii_case(trimmed, "about:blank")) return;
  bool changed = change_tab(parts.state, tab_label, [&](browser::BrowserTab& tab) {
    auto* web = std::get_if<browser::WebTarget>(&tab.target);
    if (web == nullptr || tab.url == url) return false;
    // The address lives in the tab and in its web target; both are written together so they stay
    // equal.
    tab.url = url;
    web->url = url;
    return true;
  });
  if (!changed) return;
  emit_tabs_changed_for_tab(parts, tab_label);
  browser::save_session(parts.state);
}

void set_tab_committed(const browser::BrowserParts& parts, std::string_view tab_label, const std::string& url) {
  std::string_view trimmed = trim_white_space(url);
  const bool keeps_address = trimmed.empty() || equals_ignoring_ascii_case(trimmed, "about:blank");
  bool changed = change_tab(parts.state, tab_label, [&](browser::BrowserTab& tab) {
    auto* web = std::get_if<browser::WebTarget>(&tab.target);
    if (web == nullptr) return false;
    const bool was_pending = tab.pending;
    const std::string before_url = tab.url;
    const std::string before_title = tab.title;
    if (!keeps_address) {
      tab.url = url;
      web->url = url;
    }
    tab.pending = false;
    // Runs even when the address is kept, so the title then falls back to the kept address. A tab
    // at A titled "News" that commits at B ends with B as address and title.
    tab.title = tab.url;
    // Compares with the values copied before the edits: a repeated commit of the same address,
    // with no pending mark and the address already as title, emits and saves nothing.
    return was_pending || tab.url != before_url || tab.title != before_title;
  });
  if (!changed) return;
  emit_tabs_changed_for_tab(parts, tab_label);
  browser::save_session(parts.state);
}

void set_tab_favicon(const browser::BrowserParts& parts, std::string_view tab_label, const std::string& favicon) {
  // A blank favicon leaves the present icon in place instead of clearing it.
  if (trim_white_space(favicon).empty()) return;
  bool changed = change_tab(parts.state, tab_label, [&](browser::BrowserTab& tab) {
    if (tab.favicon == favicon) return false;
    tab.favicon = favicon;
    return true;
  });
  if (changed) emit_tabs_changed_for_tab(parts, tab_label);
}

void set_tab_audio(const browser::BrowserParts& parts, std::string_view tab_label, bool playing) {
  bool changed = change_tab(parts.state, tab_label, [&](browser::BrowserTab& tab) {
    if (tab.audio == playing) return false;
    tab.audio = playing;
    return true;
  });
  if (changed) emit_tabs_changed_for_tab(parts, tab_label);
}

}  // namespace qv::page
