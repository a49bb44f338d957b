// Browser windows: registering "main" at start, opening every other window, the window commands
// (create_window, create_private_window, window_info; the zoom is in window_zoom.h) and the handling of
// a window's native events.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::browser {

// Where the engine data of the session "default" lives.
struct MainWindowFolders {
  std::filesystem::path data_folder;  // the profile's data folder
  std::filesystem::path cache_root;   // <cache home>/<application id>
};

// The cache root from the environment: $XDG_CACHE_HOME (else ~/.cache) joined with the application
// identifier; "cache" inside the data folder when no cache home can be found.
std::filesystem::path default_cache_root(const std::filesystem::path& data_folder);

// The setup step's registration of "main", under the window manager's lock in one step: keeps the data
// folder; adds the session "default" (data in <data folder>/profiles/default, cache in
// <cache root>/default) and its profile "default-normal" when missing; registers "main" (kind Main,
// full chrome) when it is not registered yet, with the number max(counter, 1), the counter then one
// past it. Answers the registered profile of "main".
ProfileId register_main_window(BrowserState& state, const MainWindowFolders& folders);
// The same for the program, then the line "[WINDOW] main window registered: kind=Main profile=default".
void register_main_window(BrowserState& state, const std::filesystem::path& data_folder);

struct OpenWindowRequest {
  SessionId session = SessionId(kDefaultSession);
  std::optional<ProfileId> profile;  // none: the window manager chooses by kind
  std::optional<WindowOpener> opener;
  bool minimal_chrome = false;
  WindowKind kind = WindowKind::Normal;
  // The inner size the window opens with, which may be smaller than a browser window's smallest (a
  // popup's); none: the configured size.
  std::optional<platform::Size> size;
  // Where its top-left corner goes on the screen; none: where the window manager puts it.
  std::optional<platform::ScreenPoint> position;
};

// Opens a browser window: resolves its profile and number ("window-{}"), stages `tabs` for its chrome,
// creates the native window from a copy of the configured "main" (visible, with the new label),
// registers it and attaches its event handling in the same main-thread step as the creation, so its
// chrome can never call before the window is known, and focuses it. Answers the label, or the window
// manager's failure, "no window configured", or the shell's creation error; the number, a profile made
// for it and the staged tabs stay when a later step fails. Any thread.
Result<std::string> open_browser_window(const WindowParts& parts, const OpenWindowRequest& request,
                                        std::vector<RestorableTab> tabs = {});

// The commands: a new empty normal or private window of the session "default"; answer its label.
Result<std::string> create_window(const WindowParts& parts);
Result<std::string> create_private_window(const WindowParts& parts);

// {"kind","chrome","isPrivate","platform":"linux"} for the window; a label the manager does not know
// answers kind "normal", chrome "full", isPrivate false.
Json window_info(BrowserState& state, std::string_view window_label);

// Hands the window's native events to on_window_event for the life of the window. Main thread.
void attach_window_event_handler(const WindowParts& parts, std::string_view window_label);
// A resize lays the window's web views out again; destruction forgets the window, releases the web
// views of its tabs and saves the session. Main thread.
void on_window_event(const WindowParts& parts, std::string_view window_label, const platform::WindowEvent& event);

}  // namespace qv::browser
