/*
 * Turns the settings record into JSON text and back, storing each enumeration as a word. The word
 * tables serve both directions: an enumerator's number is its index, so writing indexes the table
 * and reading searches it. Reading starts from a record of defaults and overwrites the members the
 * document holds, while faults gather in one FieldReader whose outcome is settled at the end.
 */
#include "store/settings_file.h"

#include <array>
#include <cmath>

#include "store/field_reader.h"

namespace qv::store {
namespace {

// The order must follow the enumerator numbers in the header. Swapping two words would silently
// change what saved files mean, and a new enumerator needs its word at its own index.
constexpr std::array<std::string_view, 4> kSearchEngineWords = {"google", "duckDuckGo", "bing", "brave"};
constexpr std::array<std::string_view, 2> kStartupWords = {"restore", "newTab"};
constexpr std::array<std::string_view, 2> kChromeBehaviourWords = {"always", "autoHide"};

// Looks for an exact match and casts its index: "autoHide" stands at index 1 and gives
// ChromeBehaviour::AutoHide, while "autohide" gives none.
template <class Enum, std::size_t N>
std::optional<Enum> from_word(const std::array<std::string_view, N>& words, std::string_view word) {
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == word) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

// An enumeration member: a JSON string holding one of `words`.
template <class Enum, std::size_t N>
void read_word(FieldReader& reader, std::string_view key, const std::array<std::string_view, N>& words,
               std::string_view type_name, Enum& target) {
  const Json* value = reader.member(key);
  // A missing member is no fault: `target` keeps the default it came in with.
  if (value == nullptr) return;
  if (!value->is_string()) return reader.fail(invalid_type(*value, type_name));
  const auto& word = value->get_ref<const std::string&>();
  if (auto parsed = from_word<Enum>(words, word)) {
    target = *parsed;
    return;
  }
  // The choices are joined with commas and a last "or": the startup table gives "expected
  // `restore` or `newTab`".
  std::string message = "unknown variant `" + word + "`, expected ";
  for (std::size_t i = 0; i < N; ++i) {
    message += (i == 0 ? "" : i + 1 == N ? " or " : ", ");
    message += "`" + std::string(words[i]) + "`";
  }
  reader.fail(message);
}

}  // namespace

// `engine` must be a declared enumerator, since it is used as an index directly. The view points
// at a string literal, so it stays valid for the whole run.
std::string_view search_engine_word(SearchEngine engine) {
  return kSearchEngineWords[static_cast<std::size_t>(engine)];
}
std::string_view startup_word(StartupBehaviour startup) { return kStartupWords[static_cast<std::size_t>(startup)]; }
std::string_view chrome_behaviour_word(ChromeBehaviour behaviour) {
  return kChromeBehaviourWords[static_cast<std::size_t>(behaviour)];
}
std::optional<SearchEngine> search_engine_from_word(std::string_view word) {
  return from_word<SearchEngine>(kSearchEngineWords, word);
}
std::optional<StartupBehaviour> startup_from_word(std::string_view word) {
  return from_word<StartupBehaviour>(kStartupWords, word);
}
std::optional<ChromeBehaviour> chrome_behaviour_from_word(std::string_view word) {
  return from_word<ChromeBehaviour>(kChromeBehaviourWords, word);
}

// Goes on through the remaining members after one has failed, because fail only informs the
// reader; finish then makes the result from the reader and the record.
Result<SettingsFile> read_settings_file(const Json& value) {
  FieldReader reader(value, "struct SettingsFile");
  SettingsFile settings;
  // The record's own value is the fallback, so the defaults are written down once, in the struct.
  settings.bui_complete = reader.boolean_or("bui_complete", settings.bui_complete);
  settings.download_dir = reader.optional_text("download_dir");
  read_word(reader, "search_engine", kSearchEngineWords, "enum SearchEngine", settings.search_engine);
  read_word(reader, "startup", kStartupWords, "enum StartupBehaviour", settings.startup);
  read_word(reader, "chrome_behaviour", kChromeBehaviourWords, "enum ChromeBehaviour", settings.chrome_behaviour);
  settings.homepage = reader.optional_text("homepage");
  if (const Json* zoom = reader.member("default_zoom")) {
    auto read = read_f64(*zoom);
    if (read) settings.default_zoom = *read;
    else reader.fail(read.error());
  }
  settings.new_tab_recents = reader.boolean_or("new_tab_recents", settings.new_tab_recents);
  settings.show_bookmarks_bar = reader.boolean_or("show_bookmarks_bar", settings.show_bookmarks_bar);
  settings.memory_saver = reader.boolean_or("memory_saver", settings.memory_saver);
  settings.energy_saver = reader.boolean_or("energy_saver", settings.energy_saver);
  settings.autofill = reader.boolean_or("autofill", settings.autofill);
  settings.whats_new_seen = reader.optional_text("whats_new_seen");
  if (const Json* update = reader.member("update")) {
    auto policy = update::read_update_policy(*update);
    if (policy) settings.update = std::move(*policy);
    else reader.fail(policy.error());
  }
  return finish(reader, std::move(settings));
}

// Each key must equal the one read_settings_file asks for: a member written under another name
// would come back as its default, without an error.
std::string settings_file_text(const SettingsFile& settings) {
  Json object = Json::object();
  object["bui_complete"] = settings.bui_complete;
  object["download_dir"] = json_or_null(settings.download_dir);
  object["search_engine"] = std::string(search_engine_word(settings.search_engine));
  object["startup"] = std::string(startup_word(settings.startup));
  object["chrome_behaviour"] = std::string(chrome_behaviour_word(settings.chrome_behaviour));
  object["homepage"] = json_or_null(settings.homepage);
  object["default_zoom"] = std::isfinite(settings.default_zoom) ? Json(settings.default_zoom) : Json(nullptr);
  object["new_tab_recents"] = settings.new_tab_recents;
  object["show_bookmarks_bar"] = settings.show_bookmarks_bar;
  object["memory_saver"] = settings.memory_saver;
  object["energy_saver"] = settings.energy_saver;
  object["autofill"] = settings.autofill;
  object["whats_new_seen"] = json_or_null(settings.whats_new_seen);
  object["update"] = update::write_update_policy(settings.update);
  return to_pretty_text(object);
}

}  // namespace qv::store
