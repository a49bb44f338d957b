/*
 * Answers the commands that read or change settings, history and bookmarks, mostly by handing the
 * arguments to the store. Setting changes end in `settings_set`, which tells the chromes and
 * answers the whole settings view, so a caller needs no second request. Bookmark edits by id end
 * in `bookmarks_edited`, while adding a bookmark or creating a folder tells the chromes itself and
 * answers the new entry. The history commands here emit nothing and pass the store's answer on.
 * Values are stored before any event goes out, so a chrome that asks again on hearing it reads the
 * new state.
 */
#include "app/first_run_window.h"
#include "app/handlers/handlers.h"
#include "browser/address.h"
#include "browser/browser_state.h"
#include "browser/open_tabs_autofill.h"
#include "browser/window_zoom.h"
#include "store/bookmarks.h"
#include "store/history.h"
#include "store/settings_commands.h"
#include "store/store.h"

namespace qv::app::handlers {

namespace {

// A setter's answer once the value is stored: the chromes are told (also when the value did not change,
// "settings-changed" with payload null) and the answer is the new view.
Json settings_set(CommandCall& call, store::Store& store) {
  // The event carries no values, so a chrome that needs them has to ask; only the caller gets the
  // view directly.
  call.shell().emit_all("settings-changed", Json(nullptr));
  return store::settings_view(store);
}

// The same for a setter that may refuse its value: a refusal is answered alone, with nothing told.
Result<Json> settings_set(CommandCall& call, store::Store& store, Status set) {
  // The setter has already run by now, since its status is an argument of this call. An error
  // therefore returns before the event and before any view is built.
  if (!set) return error(set.error());
  return settings_set(call, store);
}

}  // namespace

Result<Json> get_browser_settings(CommandCall& call) { return store::get_browser_settings(call.store()); }
Result<Json> bui_complete(CommandCall& call) { return store::bui_complete(call.store()); }
// Goes to the app layer instead of the store, because it also needs the shell and the label of the
// calling window.
Result<Json> complete_bui(CommandCall& call) {
  return app::complete_bui(call.shell(), call.store(), call.window_label());
}
Result<Json> set_search_engine(CommandCall& call, std::string engine) {
  auto& store = call.store();
  // The setter is evaluated as an argument, so the store has taken or refused the engine before
  // `settings_set` starts to run.
  return settings_set(call, store, store::set_search_engine(store, engine));
}
Result<Json> set_startup(CommandCall& call, std::string startup) {
  auto& store = call.store();
  return settings_set(call, store, store::set_startup(store, startup));
}
Result<Json> set_chrome_behaviour(CommandCall& call, std::string behaviour) {
  auto& store = call.store();
  return settings_set(call, store, store::set_chrome_behaviour(store, behaviour));
}
Result<Json> set_homepage(CommandCall& call, std::optional<std::string> homepage) {
  // The length check comes before the store is touched, so an address that is too long changes
  // nothing and tells nobody. No homepage at all skips the check and is passed on as an empty
  // optional.
  if (auto too_long = homepage ? browser::address_length_error(*homepage) : std::nullopt) return error(*too_long);
  auto& store = call.store();
  store::set_homepage(store, homepage);
  return settings_set(call, store);
}
Result<Json> set_default_zoom(CommandCall& call, double zoom) {
  auto& store = call.store();
  // Must come before `apply_default_zoom`, which is handed no zoom value and so depends on the
  // default already being stored.
  store::set_default_zoom(store, zoom);
  // Windows never zoomed (or reset) show the default: their open tabs take the new one too.
  browser::apply_default_zoom(call.browser_parts());
  return settings_set(call, store);
}
Result<Json> set_new_tab_recents(CommandCall& call, bool show) {
  auto& store = call.store();
  // This setter reports no status, so the two-argument `settings_set` follows and the command
  // cannot answer an error.
  store::set_new_tab_recents(store, show);
  return settings_set(call, store);
}
Result<Json> set_show_bookmarks_bar(CommandCall& call, bool show) {
  auto& store = call.store();
  store::set_show_bookmarks_bar(store, show);
  return settings_set(call, store);
}
Result<Json> set_memory_saver(CommandCall& call, bool enabled) {
  auto& store = call.store();
  store::set_memory_saver(store, enabled);
  return settings_set(call, store);
}
Result<Json> set_energy_saver(CommandCall& call, bool enabled) {
  auto& store = call.store();
  store::set_energy_saver(store, enabled);
  return settings_set(call, store);
}
Result<Json> set_autofill(CommandCall& call, bool enabled) {
  auto& store = call.store();
  // Stored first, then applied to the open tabs, then announced. `enabled` is handed to the tabs
  // directly, so both steps must be given the same value.
  store::set_autofill(store, enabled);
  // The open tabs hear of it before the chromes do.
  browser::apply_autofill_to_open_tabs(call.shell(), call.browser(), enabled);
  return settings_set(call, store);
}
Result<Json> get_history(CommandCall& call) { return store::get_history(call.store()); }
Result<Json> recent_pages(CommandCall& call, std::size_t limit) { return store::recent_pages(call.store(), limit); }
// A visit is named by its address and its time together, so the caller has to send back both as it
// received them.
Result<Json> remove_visit(CommandCall& call, std::string url, std::uint64_t visited_at) {
  return store::remove_visit(call.store(), url, visited_at);
}
Result<Json> clear_history_since(CommandCall& call, std::uint64_t since) {
  return store::clear_history_since(call.store(), since);
}
Result<Json> clear_history(CommandCall& call) { return store::clear_history(call.store()); }
// Outside the unnamed namespace, so it can be linked from other sources, unlike
// `bookmarks_edited`. The payload is null: listeners learn that something changed, not what.
void emit_bookmarks_changed(platform::Shell& shell) { shell.emit_all("bookmarks-changed", Json(nullptr)); }

namespace {

// An edit's answer: whether the section changed; only a change is told to the chromes.
Json bookmarks_edited(CommandCall& call, bool changed) {
  // For example, a removal for which the store returns false answers false and emits nothing, so
  // the chromes do not reload for an edit that had no effect.
  if (changed) emit_bookmarks_changed(call.shell());
  return Json(changed);
}

}  // namespace

Result<Json> get_bookmarks(CommandCall& call) {
  // Starts as an explicit array so that an empty list answers [] and not null.
  // `get_bookmark_folders` does the same.
  Json array = Json::array();
  for (const auto& bookmark : store::get_bookmarks(call.store())) {
    array.push_back(store::bookmark_json(bookmark));
  }
  return array;
}
Result<Json> get_bookmark_folders(CommandCall& call) {
  Json array = Json::array();
  for (const auto& folder : store::get_bookmark_folders(call.store())) {
    array.push_back(store::folder_json(folder));
  }
  return array;
}
Result<Json> add_bookmark(CommandCall& call, std::string url, std::string title, std::optional<std::uint64_t> folder) {
  if (auto too_long = browser::address_length_error(url)) return error(*too_long);
  // The store gives back a bookmark and no "changed" flag, so `bookmarks_edited` cannot be used
  // here and the event is sent on each successful call.
  auto bookmark = store::add_bookmark(call.store(), url, title, folder);
  emit_bookmarks_changed(call.shell());  // also for an address already saved
  return store::bookmark_json(bookmark);
}
Result<Json> remove_bookmark(CommandCall& call, std::uint64_t id) {
  return bookmarks_edited(call, store::remove_bookmark(call.store(), id));
}
Result<Json> rename_bookmark(CommandCall& call, std::uint64_t id, std::string title) {
  return bookmarks_edited(call, store::rename_bookmark(call.store(), id, title));
}
Result<Json> set_bookmark_url(CommandCall& call, std::uint64_t id, std::string url) {
  // Two different refusals: an address that is too long is an error, while an edit the store did
  // not make is the plain answer false.
  if (auto too_long = browser::address_length_error(url)) return error(*too_long);
  return bookmarks_edited(call, store::set_bookmark_url(call.store(), id, url));
}
Result<Json> move_bookmark(CommandCall& call, std::uint64_t id, std::optional<std::uint64_t> folder) {
  return bookmarks_edited(call, store::move_bookmark(call.store(), id, folder));
}
Result<Json> reorder_bookmark(CommandCall& call, std::uint64_t id, std::size_t index) {
  // The index is not checked against the list here; it reaches the store as it came.
  return bookmarks_edited(call, store::reorder_bookmark(call.store(), id, index));
}
Result<Json> create_bookmark_folder(CommandCall& call, std::string name, std::optional<std::uint64_t> parent) {
  // The answer is the folder's JSON, from which the caller learns the entry it has just created
  // without reading the list again.
  auto folder = store::create_bookmark_folder(call.store(), name, parent);
  emit_bookmarks_changed(call.shell());
  return store::folder_json(folder);
}
Result<Json> rename_bookmark_folder(CommandCall& call, std::uint64_t id, std::string name) {
  return bookmarks_edited(call, store::rename_bookmark_folder(call.store(), id, name));
}
Result<Json> delete_bookmark_folder(CommandCall& call, std::uint64_t id) {
  // One call emits at most one event, however much the store removes along with the folder.
  return bookmarks_edited(call, store::delete_bookmark_folder(call.store(), id));
}
Result<Json> move_bookmark_folder(CommandCall& call, std::uint64_t id, std::optional<std::uint64_t> parent) {
  return bookmarks_edited(call, store::move_bookmark_folder(call.store(), id, parent));
}

}  // namespace qv::app::handlers
