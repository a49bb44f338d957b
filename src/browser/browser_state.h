// BrowserState: the windows-and-tabs layer's managed state, one for the life of the process. The
// application builder places it empty; every command and hook finds it by type.
//
// Six sections, each behind its own lock. A lock is held for one step of work and released before the
// next is taken; no step holds two of them, and none is held while the shell is called or an event
// is emitted.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/records.h"
#include "browser/section.h"
#include "browser/window_manager.h"
#include "platform/window.h"
#include "util/damaged_file.h"
#include "util/result.h"
#include "util/save_scheduler.h"

namespace qv::browser {

class BrowserState {
 public:
  // Takes the template of every browser window from the application context.
  BrowserState();
  // With the given configured windows (tests; an empty list makes window creation fail).
  explicit BrowserState(std::vector<platform::WindowConfig> configured_windows);
  BrowserState(const BrowserState&) = delete;
  BrowserState& operator=(const BrowserState&) = delete;

  Section<std::vector<BrowserWindow>> windows;   // in the order the records were created
  Section<std::vector<StagedTabs>> staged_tabs;  // in staging order
  Section<std::uint64_t> tab_counter;            // the number of the last tab identifier given
  Section<WindowManager> window_manager;
  // The context of the native menu open in each window, by window label: a choice in one window's
  // menu acts on that menu's own context, whatever another window showed since.
  Section<std::map<std::string, PageContextRequest, std::less<>>> menu_context;
  Section<std::map<std::string, ViewSourceEntry, std::less<>>> page_sources;  // by tab identifier
  // By web-view label; each lives from the typed navigation until that view's load gets a response,
  // fails, or is replaced by another load.
  Section<std::map<std::string, HttpFallback, std::less<>>> http_fallbacks;

  // Set while the start-up restore reads and reopens the saved session: nothing is saved meanwhile.
  std::atomic<bool> restoring{false};
  // Set by the first ready window that gets past its staged tabs; only that one restores the session.
  std::atomic<bool> restore_attempted{false};
  // The restore begun at start for the first window, until that window reports ready.
  Section<std::optional<EarlyRestore>> early_restore;

  // The application context's configured windows; the first is the template of every browser window.
  const std::vector<platform::WindowConfig>& configured_windows() const { return configured_windows_; }

  // Before the first write of "session.json": a file there that does not read as a session is kept aside.
  FirstWriteCheck session_file_check;
  // Writes "session.json" off the thread that changed a strip; the exit handler flushes it. Last, so
  // it is flushed before the members its writes use go away.
  SaveScheduler session_saves;

 private:
  std::vector<platform::WindowConfig> configured_windows_;
};

// The record of `label`, appended with default values when there is none: no strip operation fails
// for a window label. Call under the windows lock; the reference is valid for that step only.
BrowserWindow& window_record(std::vector<BrowserWindow>& windows, std::string_view label);

// The label of the first window (in record order) whose strip holds `tab_id`; "unknown tab id: {}"
// otherwise. Creates no record.
Result<std::string> window_of_tab(BrowserState& state, std::string_view tab_id);
// The web-view label of `tab_id` in the strip of `window_label` (whose record is created when absent);
// "unknown tab id: {}" when that strip does not hold it.
Result<std::string> tab_webview_of(BrowserState& state, std::string_view window_label, std::string_view tab_id);

// The next tab identifier, "tab-{}" from 1 up; never reused within the process.
std::string next_tab_id(BrowserState& state);

// Adds tabs for the window `label` to open when its chrome is ready. Never fails.
void stage_window_tabs(BrowserState& state, std::string_view label, std::vector<RestorableTab> tabs);

// Forgets a destroyed window, each step under its own lock: its strip record, its staged tabs, the
// page sources of its tabs, and its registration (with a private profile nobody uses any more). Its
// tabs are not recorded as closed. Answers the web-view labels of the tabs it held, whose views the
// caller releases.
std::vector<std::string> forget_window(BrowserState& state, std::string_view label);

// Queries of the window manager, each under its lock.
bool window_is_private(BrowserState& state, std::string_view label);
bool tab_keeps_records(BrowserState& state, std::string_view label);
// The engine storage for the content web views of the window's tabs (see WindowManager::content_storage).
platform::ContentStorage content_storage_for_window(BrowserState& state, std::string_view label);

}  // namespace qv::browser
