// "session.json": the tabs of the browser's main and normal windows, rewritten whole after every
// change of a strip so that the next start can bring them back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_state.h"
#include "platform/shell.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::browser {

inline constexpr std::string_view kSessionFileName = "session.json";

struct SessionTab {
  std::string url;
  std::optional<std::string> title;
  bool active = false;
  bool pinned = false;
  bool muted = false;
  std::optional<std::string> group_id;
  std::optional<std::string> group_name;
  std::optional<std::string> group_color;
  bool group_collapsed = false;
  bool operator==(const SessionTab&) const = default;
};

struct SessionWindow {
  std::vector<SessionTab> tabs;  // strip order; never empty when written
  bool operator==(const SessionWindow&) const = default;
};

struct SessionFile {
  std::vector<SessionWindow> windows;
  std::vector<SessionTab> tabs;  // an older single-window form: read, never written
};

// A saved tab: the address of a failed load when the tab shows one, else its address.
SessionTab session_tab_of(const BrowserTab& tab);

// The file's compact text: {"windows":[{"tabs":[{...}]}]}, tab members in the order url, title,
// active, pinned, muted, group_id, group_name, group_color, group_collapsed.
std::string session_file_text(const std::vector<SessionWindow>& windows);

// Reads the file's text. Unknown members are skipped; a member given twice, a wrong type (null only
// for title and the group texts), a missing "url" or "tabs", or text after the object fail the whole file.
Result<SessionFile> read_session_file(std::string_view text);

// "session.json" in the data folder the window manager was given when "main" was registered (the
// environment's data folder before that).
std::filesystem::path session_file_path(BrowserState& state);

// Writes "session.json" from the strips of the registered main and normal windows that have tabs;
// private, popup and auxiliary windows and windows the manager never registered are left out. Does
// nothing while a restore runs, and leaves the file as it is when no window qualifies (so closing the
// last window keeps the session for the next start). The copy is taken under the windows lock with a
// write ticket and handed to the state's session writer, which writes it atomically on its own thread,
// so an older copy never replaces a newer one; flush_session_saves waits for it. A file there that does
// not read as a session is kept aside before the first write.
void save_session(BrowserState& state);
// Waits until every session save handed over so far is on disk.
void flush_session_saves(BrowserState& state);

}  // namespace qv::browser
