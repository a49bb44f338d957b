// The settings commands of the chrome, "bui_complete" and "complete_bui". All run on the main thread.
// The command table reads the arguments (a missing or mistyped one is refused there, before any of
// these runs) and passes them typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::store {

inline constexpr double kZoomMin = 0.25;
inline constexpr double kZoomMax = 5.0;

// The settings as the chrome receives them ("searchEngine" ... "autofill", "zoomMin", "zoomMax" and the
// three option lists), each member read under its own short hold of the settings lock.
Json settings_view(Store& store);

// Emits "settings-changed" (payload null) to every chrome web view.
void emit_settings_changed(platform::Shell& shell);

// "get_browser_settings": the view; changes nothing.
Result<Json> get_browser_settings(Store& store);

// The setters: check the value (a rejected one answers its message and changes, saves and emits
// nothing), set the member, save "settings.json", emit "settings-changed", answer the new view. They
// save and emit even when the value did not change.
Result<Json> set_search_engine(platform::Shell& shell, Store& store,
                               std::string_view engine);  // "unknown search engine `{}`"
Result<Json> set_startup(platform::Shell& shell, Store& store,
                         std::string_view startup);  // "unknown startup behaviour `{}`"
Result<Json> set_chrome_behaviour(platform::Shell& shell, Store& store,
                                  std::string_view behaviour);  // "unknown chrome behaviour `{}`"
// None (null or a missing key), "" or only White_Space clears the homepage; other text is stored untrimmed.
Result<Json> set_homepage(platform::Shell& shell, Store& store, const std::optional<std::string>& homepage);
// Not finite: 1.0; otherwise clamped to [0.25, 5.0].
Result<Json> set_default_zoom(platform::Shell& shell, Store& store, double zoom);
Result<Json> set_new_tab_recents(platform::Shell& shell, Store& store, bool show);
Result<Json> set_show_bookmarks_bar(platform::Shell& shell, Store& store, bool show);
Result<Json> set_memory_saver(platform::Shell& shell, Store& store, bool enabled);
Result<Json> set_energy_saver(platform::Shell& shell, Store& store, bool enabled);
// Also tells the open tabs (apply_autofill_to_open_web_views) before emitting.
Result<Json> set_autofill(platform::Shell& shell, Store& store, bool enabled);

// "bui_complete": true or false.
Result<Json> bui_complete(Store& store);

// "complete_bui" from the chrome of `calling_window` (the first-run window "setup"): marks setup complete
// and saves, emits "bui-completed" to every web view, hides the calling window, shows and focuses "main"
// ("main window is unavailable" when it does not exist; the caller stays hidden), then asks the calling
// window to close and answers null. A failed window step answers the shell's text; earlier steps stay
// done. Called from "main" itself, it never hides or closes "main".
Result<Json> complete_bui(platform::Shell& shell, Store& store, std::string_view calling_window);

// The first-run window's close handling, for its Destroyed event: marks setup complete (saving again),
// emits "bui-completed", then shows and focuses "main". Failures are ignored.
void on_setup_window_destroyed(platform::Shell& shell, Store& store);

}  // namespace qv::store
