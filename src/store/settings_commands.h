// The settings commands of the chrome and "bui_complete". All run on the main thread. The command table
// reads the arguments (a missing or mistyped one is refused there, before any of these runs) and passes
// them typed. Telling the chromes about a change and answering with the new view belong to the command
// bindings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::store {

inline constexpr double kZoomMin = 0.25;
inline constexpr double kZoomMax = 5.0;

// The settings as the chrome receives them ("searchEngine" ... "autofill", "zoomMin", "zoomMax" and the
// three option lists), each member read under its own short hold of the settings lock.
Json settings_view(Store& store);

// "get_browser_settings": the view; changes nothing.
Result<Json> get_browser_settings(Store& store);

// The setters: check the value (a rejected one answers its message and changes and saves nothing), set
// the member and save "settings.json". They save even when the value did not change.
Status set_search_engine(Store& store, std::string_view engine);        // "unknown search engine `{}`"
Status set_startup(Store& store, std::string_view startup);             // "unknown startup behaviour `{}`"
Status set_chrome_behaviour(Store& store, std::string_view behaviour);  // "unknown chrome behaviour `{}`"
// None (null or a missing key), "" or only White_Space clears the homepage; other text is stored untrimmed.
void set_homepage(Store& store, const std::optional<std::string>& homepage);
// Not finite: 1.0; otherwise clamped to [0.25, 5.0].
void set_default_zoom(Store& store, double zoom);
void set_new_tab_recents(Store& store, bool show);
void set_show_bookmarks_bar(Store& store, bool show);
void set_memory_saver(Store& store, bool enabled);
void set_energy_saver(Store& store, bool enabled);
void set_autofill(Store& store, bool enabled);

// "bui_complete": true or false.
Result<Json> bui_complete(Store& store);

}  // namespace qv::store
