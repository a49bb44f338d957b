/*
 * Turns settings commands into calls on the settings accessors. Setters that take a word parse it
 * first and return an error before touching the store, while the homepage and zoom setters adjust
 * unusable input instead of refusing it. The on/off setters pass their value straight through.
 * Accepted changes go through change_settings and so are saved as well. The view joins the current
 * values with the zoom limits and the choices on offer.
 */
#include "store/settings_commands.h"

#include <algorithm>
#include <cmath>

#include "store/settings.h"
#include "util/text.h"
#include "util/white_space.h"

namespace qv::store {
namespace {

// Copies both views into strings, so the object does not depend on the caller's text.
Json option(std::string_view value, std::string_view label) {
  Json object = Json::object();
  object["value"] = std::string(value);
  object["label"] = std::string(label);
  return object;
}

}  // namespace

// Each getter takes the lock by itself, so the view is not one snapshot: a change made between two
// calls shows only in the members read after it.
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
  // These lists are separate from the functions that parse the words, so a new choice has to be
  // added in both places to be offered and accepted.
  view["searchEngines"] = Json::array({option("google", "Google"), option("duckDuckGo", "DuckDuckGo"),
                                       option("bing", "Bing"), option("brave", "Brave")});
  view["startupOptions"] = Json::array({option("restore", "Reopen previous tabs"), option("newTab", "New Tab page")});
  view["chromeOptions"] =
      Json::array({option("always", "Always visible"), option("autoHide", "Hide until pointer reaches top")});
  return view;
}

Result<Json> get_browser_settings(Store& store) { return settings_view(store); }

Status set_search_engine(Store& store, std::string_view engine) {
  // An unknown word returns before change_settings, leaving the settings unchanged and starting no
  // save.
  auto parsed = search_engine_from_word(engine);
  if (!parsed) return error("unknown search engine `" + cut_for_quote(engine) + "`");
  change_settings(store, [&](SettingsFile& s) { s.search_engine = *parsed; });
  return ok_status();
}

Status set_startup(Store& store, std::string_view startup) {
  auto parsed = startup_from_word(startup);
  if (!parsed) return error("unknown startup behaviour `" + cut_for_quote(startup) + "`");
  change_settings(store, [&](SettingsFile& s) { s.startup = *parsed; });
  return ok_status();
}

Status set_chrome_behaviour(Store& store, std::string_view behaviour) {
  auto parsed = chrome_behaviour_from_word(behaviour);
  if (!parsed) return error("unknown chrome behaviour `" + cut_for_quote(behaviour) + "`");
  change_settings(store, [&](SettingsFile& s) { s.chrome_behaviour = *parsed; });
  return ok_status();
}

void set_homepage(Store& store, const std::optional<std::string>& homepage) {
  std::optional<std::string> stored;
  // A missing and a blank homepage both end as none, which clears the stored one. Other text is
  // kept exactly as given, without trimming.
  if (homepage && !is_blank(*homepage)) stored = *homepage;
  change_settings(store, [&](SettingsFile& s) { s.homepage = stored; });
}

void set_default_zoom(Store& store, double zoom) {
  // The finite check has to come first, because std::clamp would hand a NaN back unchanged.
  // Infinity also becomes 1.0 rather than kZoomMax; finite values outside the range move to the
  // nearer limit.
  double stored = std::isfinite(zoom) ? std::clamp(zoom, kZoomMin, kZoomMax) : 1.0;
  change_settings(store, [&](SettingsFile& s) { s.default_zoom = stored; });
}

void set_new_tab_recents(Store& store, bool show) {
  // The old value is not compared, so setting the same value again still saves.
  change_settings(store, [&](SettingsFile& s) { s.new_tab_recents = show; });
}

void set_show_bookmarks_bar(Store& store, bool show) {
  change_settings(store, [&](SettingsFile& s) { s.show_bookmarks_bar = show; });
}

void set_memory_saver(Store& store, bool enabled) {
  change_settings(store, [&](SettingsFile& s) { s.memory_saver = enabled; });
}

void set_energy_saver(Store& store, bool enabled) {
  change_settings(store, [&](SettingsFile& s) { s.energy_saver = enabled; });
}

void set_autofill(Store& store, bool enabled) {
  change_settings(store, [&](SettingsFile& s) { s.autofill = enabled; });
}

Result<Json> bui_complete(Store& store) { return Json(store_bui_complete(store)); }

}  // namespace qv::store
