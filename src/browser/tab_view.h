// The tab strip as the chrome receives it: TabView, its JSON form, the "tabs-changed" event and
// get_tabs. The chrome never reads tab records directly; after every change of a strip it gets the
// whole strip again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_state.h"
#include "platform/shell.h"
#include "util/json.h"

namespace qv::browser {

// A copy of a tab record without what the chrome is not sent (history, predecessor visit, last
// activation, discarded flag); `pdf` is worked out again when the copy is taken.
struct TabView {
  std::string id;
  std::string label;
  std::string title;
  std::string url;
  bool active = false;
  bool loading = false;
  TabTarget target;
  std::optional<std::string> favicon;
  bool pdf = false;
  bool pinned = false;
  bool audio = false;
  bool muted = false;
  std::vector<AutofillField> autofill;
  std::optional<std::string> group_id;
  std::optional<std::string> group_name;
  std::optional<std::string> group_color;
  bool group_collapsed = false;
  bool pending = false;  // see BrowserTab::pending
};

TabView tab_view_of(const BrowserTab& tab);

// Whether a text names a PDF document: the part before the first "?" or "#" (none when the text
// starts with one), trimmed of white space at its end, ends in ".pdf" in any case.
bool looks_like_pdf(std::string_view text);
// The "pdf" flag of a tab: never for an internal address, else its address or its title looks like a PDF.
bool tab_is_pdf(std::string_view url, std::string_view title);

// {"kind":"web","url"}, {"kind":"internal","route"}, {"kind":"notfound","route"},
// {"kind":"failed","url","reason"}.
Json tab_target_json(const TabTarget& target);
// The view's object, members in the order the chrome's type lists them; unset values are null.
Json tab_view_json(const TabView& view);
Json tab_views_json(const std::vector<TabView>& views);

// The window's strip in order, copied under the windows lock (the record is created when absent).
std::vector<TabView> snapshot_window_tabs(BrowserState& state, std::string_view window_label);

// Sends "tabs-changed" with the window's whole strip to that window's chrome. Called on a worker, the
// strip is read and sent on the main thread later, so the chrome gets strips in the order they were read.
void emit_tabs_changed(platform::Shell& shell, BrowserState& state, std::string_view window_label);

// The answer of get_tabs: the calling window's strip ("[]" for a window without tabs).
Json get_tabs(BrowserState& state, std::string_view window_label);

}  // namespace qv::browser
