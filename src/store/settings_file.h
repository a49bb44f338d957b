// The user's settings: the record behind the settings lock and the file "settings.json".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/update_policy.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::store {

// The enumerations are stored as their words, matched exactly (case matters).
enum class SearchEngine { Google = 0, DuckDuckGo = 1, Bing = 2, Brave = 3 };
enum class StartupBehaviour { Restore = 0, NewTab = 1 };
enum class ChromeBehaviour { Always = 0, AutoHide = 1 };

std::string_view search_engine_word(SearchEngine engine);           // "google", "duckDuckGo", "bing", "brave"
std::string_view startup_word(StartupBehaviour startup);            // "restore", "newTab"
std::string_view chrome_behaviour_word(ChromeBehaviour behaviour);  // "always", "autoHide"
std::optional<SearchEngine> search_engine_from_word(std::string_view word);
std::optional<StartupBehaviour> startup_from_word(std::string_view word);
std::optional<ChromeBehaviour> chrome_behaviour_from_word(std::string_view word);

// Members in stored order (the file's, the writer's and this record's). Defaults are a new profile's.
struct SettingsFile {
  bool bui_complete = false;
  std::optional<std::string> download_dir;  // none: the engine's own download folder
  SearchEngine search_engine = SearchEngine::Google;
  StartupBehaviour startup = StartupBehaviour::Restore;
  ChromeBehaviour chrome_behaviour = ChromeBehaviour::Always;
  std::optional<std::string> homepage;  // none: the New Tab page
  double default_zoom = 1.0;
  bool new_tab_recents = true;
  bool show_bookmarks_bar = false;
  bool memory_saver = false;
  bool energy_saver = false;
  bool autofill = true;
  std::optional<std::string> whats_new_seen;
  update::UpdatePolicy update;
};

// Reads a parsed "settings.json": every member may be missing (default); null only for the three
// optional texts; any JSON number for "default_zoom"; "update" through read_update_policy. Unknown
// members are skipped. Any other value fails the whole file.
Result<SettingsFile> read_settings_file(const Json& value);

// The text save_settings writes: all fourteen members in order, two-space indentation (the "update"
// members at four), none as null, "default_zoom" in the shortest form that reads back (1.0, 1.1), a value
// that is not finite as null; no line break after the final "}".
std::string settings_file_text(const SettingsFile& settings);

}  // namespace qv::store
