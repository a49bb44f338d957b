// What a browser window shows first, decided when its chrome reports that it is ready: the tabs staged
// for it, the saved session (once per process, when the startup setting is "restore"), the tabs it
// already has, or one new tab.
#pragma once

#include <string_view>
#include <vector>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "browser/session.h"
#include "platform/shell.h"
#include "util/result.h"

namespace qv::browser {

inline constexpr std::size_t kRestoredTabsPerWindow = 64;

// "restored", "staged", "fresh", "existing".
std::string_view start_state_word(StartState state);

// The saved tabs worth opening again, in order: searches and blank addresses are dropped, and so is a
// tab whose address equals the one kept just before it; at most 64 are kept.
std::vector<RestorableTab> restorable_tabs(const std::vector<SessionTab>& saved);

// Copies a restored entry's title (when it has one), flags and group onto the tab `tab_id` of `strip`.
void apply_restored_tab(std::vector<BrowserTab>& strip, std::string_view tab_id, const RestorableTab& entry);

// Opens the tabs in the window (an entry that cannot be opened is skipped), pinned ones first, mutes
// those saved muted, and presents the saved active tab (the first marked active, else the last).
// True when at least one tab was opened.
bool restore_window_tabs(const BrowserParts& parts, std::string_view window_label,
                         const std::vector<RestorableTab>& tabs);

// The restore job for the window: staged tabs, else the saved session (only the first job of the
// process that gets this far may restore it; further saved windows open as new windows with their tabs
// staged), else the window's existing tabs, else one new tab. Runs on the blocking pool.
StartState run_restore_job(const BrowserParts& parts, std::string_view window_label);

// Runs the restore job for the window at once, on the blocking pool, before its chrome reports that it
// is ready, so the saved tabs load while the chrome starts; the window's browser_ui_ready then answers
// what this job decided. At most one per process; a second call does nothing.
void begin_early_restore(const BrowserParts& parts, std::string_view window_label);

// "browser_ui_ready": runs the restore job for the calling window on the blocking pool and waits for
// it ("existing" should it deliver no answer; a restore begun early for the window is waited for and
// its answer taken instead, except on the main thread, which never waits: there a job still running
// answers "existing"), then emits "tabs-changed" for the window whatever the
// answer. Fails with "window not found" when the calling window has gone.
Result<StartState> browser_ui_ready(const BrowserParts& parts, std::string_view window_label);

}  // namespace qv::browser
