// The records behind every browser window and tab: what a tab shows, one tab, one window's strip, a
// tab waiting to be opened, and the small entries other parts keep beside them.
#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv::browser {

// The internal pages the chrome draws itself, addressed "quorvane//<word>".
enum class InternalRoute : std::uint8_t {
  NewTab = 0,
  History = 1,
  Bookmarks = 2,
  Downloads = 3,
  Settings = 4,
  Account = 5,
  ViewSource = 6,
  WhatsNew = 7,
};

inline constexpr InternalRoute kInternalRoutes[] = {
    InternalRoute::NewTab,   InternalRoute::History, InternalRoute::Bookmarks,  InternalRoute::Downloads,
    InternalRoute::Settings, InternalRoute::Account, InternalRoute::ViewSource, InternalRoute::WhatsNew,
};

// "newtab", "history", "bookmarks", "downloads", "settings", "account", "viewsource", "whatsnew".
std::string_view route_word(InternalRoute route);
// "New Tab", "History", "Bookmarks", "Downloads", "Settings", "Mirravel ID", "Page Source", "What's New".
std::string_view route_title(InternalRoute route);
// The route whose word is exactly `word` (already lower-case), or none.
std::optional<InternalRoute> route_from_word(std::string_view word);

// Why a page could not be shown; the page hooks choose one from the engine's error.
enum class LoadFailure : std::uint8_t {
  Offline = 0,
  NotFound = 1,
  ServerError = 2,
  Insecure = 3,
  Crashed = 4,
  Unknown = 5,
  // The address's scheme is not one the browser opens (only http and https pages load).
  Refused = 6
};

// "offline", "notfound", "servererror", "insecure", "crashed", "unknown", "refused".
std::string_view load_failure_word(LoadFailure failure);

// What a tab shows. Only a web target has a content web view; the chrome draws the others.
struct WebTarget {
  std::string url;
  bool operator==(const WebTarget&) const = default;
};
struct InternalTarget {
  InternalRoute route;
  bool operator==(const InternalTarget&) const = default;
};
// An internal address whose route names no page; the route lower-cased, possibly empty.
struct NotFoundTarget {
  std::string route;
  bool operator==(const NotFoundTarget&) const = default;
};
struct FailedTarget {
  std::string url;
  LoadFailure reason = LoadFailure::Unknown;
  bool operator==(const FailedTarget&) const = default;
};
using TabTarget = std::variant<WebTarget, InternalTarget, NotFoundTarget, FailedTarget>;

// A form field a page reported, for the chrome's autofill; sent as {"kind","type","name"}.
struct AutofillField {
  std::string kind;
  std::string type;
  std::string name;
  bool operator==(const AutofillField&) const = default;
};

// The longest title a tab keeps, in characters: a page's title is cut to it when it enters the tab,
// and so the session, the history and the closed tabs (a page can set a title of any length).
inline constexpr std::size_t kMaxTabTitleChars = 4096;

// One tab. A new tab is active, and its web view's label is its identifier.
struct BrowserTab {
  std::optional<std::uint64_t> predecessor_visit;  // the visit that led here; read when the next is recorded
  std::string id;                                  // "tab-{}"
  std::string label;                               // the content web view's label: the same text as `id`
  std::string title;
  std::string url;                 // the address the address bar shows
  std::vector<TabTarget> history;  // the tab's own back/forward list
  std::uint64_t history_index = 0;
  std::vector<AutofillField> autofill;
  std::optional<std::string> favicon;
  std::optional<std::string> group_id;
  std::optional<std::string> group_name;
  std::optional<std::string> group_color;
  TabTarget target = InternalTarget{InternalRoute::NewTab};
  std::uint64_t last_active = 0;  // ms since the epoch; the only clock Memory Saver reads
  bool active = true;
  bool loading = false;
  // The tab's address was asked for and no page has answered it yet: the address bar shows it, but the
  // view still shows the page before (or nothing), whose title the tab still carries. Ends when the
  // new page commits or the load ends in any way.
  bool pending = false;
  bool pdf = false;
  bool pinned = false;
  bool audio = false;
  bool muted = false;
  bool group_collapsed = false;
  bool discarded = false;  // its web view was closed to save memory
};

enum class FindSupport : std::uint8_t { Supported = 0, Unsupported = 1, Unavailable = 2 };

// The find bar of one window, as find in page keeps it.
struct FindState {
  std::string query;
  bool case_sensitive = false;
  std::int32_t match_count = 0;
  std::int32_t current_match = 0;  // from 1; 0 when there is none
  bool open = false;
  FindSupport support = FindSupport::Unsupported;
  // The tab whose engine gave the last supported answer; none after any other outcome.
  std::optional<std::string> searched_tab;
  // Engine operations are numbered as they start; the state holds the outcome of `applied`, and an
  // answer of an operation older than that is dropped, so a slow old answer never wins.
  std::uint64_t issued = 0;
  std::uint64_t applied = 0;
};

// One window's tab strip, layout sizes and zoom. A record is created with these defaults the first
// time any operation names its label (see window_record).
struct BrowserWindow {
  std::string label;
  std::vector<BrowserTab> tabs;  // left to right
  FindState find;
  std::optional<std::string> active_tab;
  std::optional<std::string> pending_drag;  // the tab a drag started from this strip carries
  // The chrome's layout sizes in CSS (logical) pixels, never negative.
  std::optional<double> chrome_height;  // none until the chrome reports it
  double panel_width = 0.0;
  double find_height = 0.0;
  // The level of the window's tab web views; none (never zoomed, or reset): the default zoom setting.
  std::optional<double> zoom;
};

// A tab to be opened later in a window (restore, a detached tab, a popup).
struct RestorableTab {
  std::string url;
  std::optional<std::string> title;
  std::optional<std::string> group_id;
  std::optional<std::string> group_name;
  std::optional<std::string> group_color;
  bool active = false;
  bool pinned = false;
  bool muted = false;
  bool group_collapsed = false;
  bool operator==(const RestorableTab&) const = default;
};

// Tabs waiting for the chrome of the window `label` to report that it is ready.
struct StagedTabs {
  std::string label;
  std::vector<RestorableTab> tabs;
};

// What a browser window shows first, decided when its chrome reports that it is ready (or earlier, see
// EarlyRestore).
enum class StartState { Restored = 0, Staged = 1, Fresh = 2, Existing = 3 };

// The restore of the window `label` begun at start, while its chrome still loads; that window's first
// report of being ready takes the answer instead of deciding again.
struct EarlyRestore {
  std::string label;
  std::shared_future<StartState> answer;
};

// The context of the page menu shown last; choosing one of its items takes it.
struct PageContextRequest {
  std::string window_label;
  std::string tab_label;
  std::optional<std::string> link;
  std::optional<std::string> text;  // the selection, at most 240 characters
};

// What a view-source tab shows: the captured document and the address it was captured from.
struct ViewSourceEntry {
  std::string source;
  std::string from;
};

// A typed address without a scheme went to https first; `http_url` is tried once when that load fails
// before any response.
struct HttpFallback {
  std::string https_url;
  std::string http_url;
};

}  // namespace qv::browser
