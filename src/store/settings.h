// The settings accessors: each takes the settings lock for one member and releases it; getters return
// copies. Setters change the member and then save the whole file with save_settings, which must never
// be called with the settings lock held.
#pragma once

#include <optional>
#include <string>

#include "store/store.h"
#include "update/update_policy.h"

namespace qv::store {

// Copies the settings under the lock (with a write ticket), releases it, and hands the copy to the
// store's save scheduler, which writes "settings.json" pretty with two-space indentation.
void save_settings(Store& store);

// Applies `change` to the settings under the lock, then saves: the shape of every settings setter.
template <class Change>
void change_settings(Store& store, Change&& change) {
  store.settings.with([&](SettingsFile& settings) { change(settings); });
  save_settings(store);
}

bool store_bui_complete(Store& store);
// Sets "bui_complete" to true and saves, even when it was true already.
void mark_bui_complete(Store& store);

update::UpdatePolicy store_update_policy(Store& store);
// Sets the automatic check; the caller saves with save_settings.
void store_set_update_auto_check(Store& store, bool auto_check);
// Replaces the skipped version and saves.
void store_set_skipped_version(Store& store, std::optional<update::Version> version);

StartupBehaviour store_startup(Store& store);
SearchEngine store_search_engine(Store& store);
ChromeBehaviour store_chrome_behaviour(Store& store);
std::optional<std::string> store_homepage(Store& store);
double store_default_zoom(Store& store);
bool store_new_tab_recents(Store& store);
bool store_show_bookmarks_bar(Store& store);
bool store_memory_saver(Store& store);
bool store_energy_saver(Store& store);
bool store_autofill(Store& store);
std::optional<std::string> store_download_dir(Store& store);

}  // namespace qv::store
