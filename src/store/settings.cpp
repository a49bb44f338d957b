/*
 * Gives typed access to the settings held in the store, with reads and changes going through
 * `store.settings.with`. Getters run a small lambda there and return its result by value. Most
 * setters go through change_settings, which ends in save_settings; that takes the lock again for
 * its snapshot, so the lock must be free by then.
 */
#include "store/settings.h"

namespace qv::store {
namespace {

template <class Read>
auto read_setting(Store& store, Read read) {
  return store.settings.with([&](SettingsFile& settings) { return read(settings); });
}

}  // namespace

void save_settings(Store& store) {
  // Copy and ticket are taken in one locked step, so ticket order matches the order of the
  // contents. Taken apart, an older copy could carry a newer ticket.
  auto [copy, generation] = store.settings.with(
      [&](SettingsFile& settings) { return std::pair(settings, store.next_generation(ProfileFile::Settings)); });
  store.save_file(ProfileFile::Settings, generation, [copy = std::move(copy)] { return settings_file_text(copy); });
}

bool store_bui_complete(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.bui_complete; });
}

void mark_bui_complete(Store& store) {
  change_settings(store, [](SettingsFile& s) { s.bui_complete = true; });
}

update::UpdatePolicy store_update_policy(Store& store) {
  // Returns the whole policy from one locked read, so its members belong together.
  return read_setting(store, [](SettingsFile& s) { return s.update; });
}

void store_set_update_auto_check(Store& store, bool auto_check) {
  // Uses the lock directly instead of change_settings, so the value stays in memory until a save.
  // A save started by another setter writes it too, since the whole settings are copied.
  store.settings.with([&](SettingsFile& s) { s.update.auto_check = auto_check; });
}

void store_set_skipped_version(Store& store, std::optional<update::Version> version) {
  // Moving out of `version` relies on change_settings running the change once. An empty optional
  // clears the skipped version.
  change_settings(store, [&](SettingsFile& s) { s.update.skipped_version = std::move(version); });
}

StartupBehaviour store_startup(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.startup; });
}
SearchEngine store_search_engine(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.search_engine; });
}
ChromeBehaviour store_chrome_behaviour(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.chrome_behaviour; });
}
std::optional<std::string> store_homepage(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.homepage; });
}
double store_default_zoom(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.default_zoom; });
}
bool store_new_tab_recents(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.new_tab_recents; });
}
bool store_show_bookmarks_bar(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.show_bookmarks_bar; });
}
bool store_memory_saver(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.memory_saver; });
}
bool store_energy_saver(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.energy_saver; });
}
bool store_autofill(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.autofill; });
}
std::optional<std::string> store_download_dir(Store& store) {
  return read_setting(store, [](SettingsFile& s) { return s.download_dir; });
}

}  // namespace qv::store
