#include "store/settings_commands.h"

#include <algorithm>
#include <cmath>

#include "store/open_tabs_autofill.h"
#include "store/settings.h"
#include "util/text.h"
#include "util/white_space.h"

namespace qv::store {
namespace {

constexpr std::string_view kMainWindow = "main";

Json option(std::string_view value, std::string_view label) {
  Json object = Json::object();
  object["value"] = std::string(value);
  object["label"] = std::string(label);
  return object;
}

// Sets one member, saves, emits, and answers the view: steps 3 to 7 of every setter.
template <class Change>
Result<Json> apply_setting(platform::Shell& shell, Store& store, Change&& change) {
  change_settings(store, std::forward<Change>(change));
  emit_settings_changed(shell);
  return settings_view(store);
}

}  // namespace

Json settings_view(Store& store) {
  Json view = Json::object();
  view["searchEngine"] = std::string(search_engine_word(store_search_engine(store)));
  view["startup"] = std::string(startup_word(store_startup(store)));
  view["chromeBehaviour"] = std::string(chrome_behaviour_word(store_chrome_behaviour(store)));
  auto homepage = store_homepage(store);
  view["homepage"] = json_or_null(homepage);
  view["defaultZoom"] = store_default_zoom(store);
  view["newTabRecents"] = store_new_tab_recents(store);
  view["showBookmarksBar"] = store_show_bookmarks_bar(store);
  view["memorySaver"] = store_memory_saver(store);
  view["energySaver"] = store_energy_saver(store);
  view["autofill"] = store_autofill(store);
  view["zoomMin"] = kZoomMin;
  view["zoomMax"] = kZoomMax;
  view["searchEngines"] = Json::array({option("google", "Google"), option("duckDuckGo", "DuckDuckGo"),
                                       option("bing", "Bing"), option("brave", "Brave")});
  view["startupOptions"] = Json::array({option("restore", "Reopen previous tabs"), option("newTab", "New Tab page")});
  view["chromeOptions"] =
      Json::array({option("always", "Always visible"), option("autoHide", "Hide until pointer reaches top")});
  return view;
}

void emit_settings_changed(platform::Shell& shell) { shell.emit_all("settings-changed", Json(nullptr)); }

Result<Json> get_browser_settings(Store& store) { return settings_view(store); }

Result<Json> set_search_engine(platform::Shell& shell, Store& store, std::string_view engine) {
  auto parsed = search_engine_from_word(engine);
  if (!parsed) return error("unknown search engine `" + cut_for_quote(engine) + "`");
  return apply_setting(shell, store, [&](SettingsFile& s) { s.search_engine = *parsed; });
}

Result<Json> set_startup(platform::Shell& shell, Store& store, std::string_view startup) {
  auto parsed = startup_from_word(startup);
  if (!parsed) return error("unknown startup behaviour `" + cut_for_quote(startup) + "`");
  return apply_setting(shell, store, [&](SettingsFile& s) { s.startup = *parsed; });
}

Result<Json> set_chrome_behaviour(platform::Shell& shell, Store& store, std::string_view behaviour) {
  auto parsed = chrome_behaviour_from_word(behaviour);
  if (!parsed) return error("unknown chrome behaviour `" + cut_for_quote(behaviour) + "`");
  return apply_setting(shell, store, [&](SettingsFile& s) { s.chrome_behaviour = *parsed; });
}

Result<Json> set_homepage(platform::Shell& shell, Store& store, const std::optional<std::string>& homepage) {
  std::optional<std::string> stored;
  if (homepage && !is_blank(*homepage)) stored = *homepage;
  return apply_setting(shell, store, [&](SettingsFile& s) { s.homepage = stored; });
}

Result<Json> set_default_zoom(platform::Shell& shell, Store& store, double zoom) {
  double stored = std::isfinite(zoom) ? std::clamp(zoom, kZoomMin, kZoomMax) : 1.0;
  return apply_setting(shell, store, [&](SettingsFile& s) { s.default_zoom = stored; });
}

Result<Json> set_new_tab_recents(platform::Shell& shell, Store& store, bool show) {
  return apply_setting(shell, store, [&](SettingsFile& s) { s.new_tab_recents = show; });
}

Result<Json> set_show_bookmarks_bar(platform::Shell& shell, Store& store, bool show) {
  return apply_setting(shell, store, [&](SettingsFile& s) { s.show_bookmarks_bar = show; });
}

Result<Json> set_memory_saver(platform::Shell& shell, Store& store, bool enabled) {
  return apply_setting(shell, store, [&](SettingsFile& s) { s.memory_saver = enabled; });
}

Result<Json> set_energy_saver(platform::Shell& shell, Store& store, bool enabled) {
  return apply_setting(shell, store, [&](SettingsFile& s) { s.energy_saver = enabled; });
}

Result<Json> set_autofill(platform::Shell& shell, Store& store, bool enabled) {
  change_settings(store, [&](SettingsFile& s) { s.autofill = enabled; });
  apply_autofill_to_open_web_views(shell, enabled);
  emit_settings_changed(shell);
  return settings_view(store);
}

Result<Json> bui_complete(Store& store) { return Json(store_bui_complete(store)); }

Result<Json> complete_bui(platform::Shell& shell, Store& store, std::string_view calling_window) {
  // The caller is the first-run window; "main" is never the window that goes away.
  platform::Window* caller = calling_window == kMainWindow ? nullptr : shell.window(calling_window);
  mark_bui_complete(store);
  shell.emit_all("bui-completed", Json(nullptr));
  if (caller != nullptr) caller->hide();
  platform::Window* main = shell.window(kMainWindow);
  if (main == nullptr) return error("main window is unavailable");
  if (auto shown = main->show(); !shown) return error(shown.error());
  main->focus();
  if (caller != nullptr) caller->close();
  return Json(nullptr);
}

void on_setup_window_destroyed(platform::Shell& shell, Store& store) {
  mark_bui_complete(store);
  shell.emit_all("bui-completed", Json(nullptr));
  if (platform::Window* main = shell.window(kMainWindow)) {
    (void)main->show();
    main->focus();
  }
}

}  // namespace qv::store
