#include "app/handlers/handlers.h"
#include "browser/address.h"
#include "store/bookmarks.h"
#include "store/history.h"
#include "store/settings_commands.h"
#include "store/store.h"

namespace qv::app::handlers {

Result<Json> get_browser_settings(CommandCall& call) { return store::get_browser_settings(call.state<store::Store>()); }
Result<Json> bui_complete(CommandCall& call) { return store::bui_complete(call.state<store::Store>()); }
Result<Json> complete_bui(CommandCall& call) {
  return store::complete_bui(call.shell(), call.state<store::Store>(), call.window_label());
}
Result<Json> set_search_engine(CommandCall& call) {
  return store::set_search_engine(call.shell(), call.state<store::Store>(), call.text("engine"));
}
Result<Json> set_startup(CommandCall& call) {
  return store::set_startup(call.shell(), call.state<store::Store>(), call.text("startup"));
}
Result<Json> set_chrome_behaviour(CommandCall& call) {
  return store::set_chrome_behaviour(call.shell(), call.state<store::Store>(), call.text("behaviour"));
}
Result<Json> set_homepage(CommandCall& call) {
  auto homepage = call.optional_text("homepage");
  if (auto too_long = homepage ? browser::address_length_error(*homepage) : std::nullopt) return error(*too_long);
  return store::set_homepage(call.shell(), call.state<store::Store>(), homepage);
}
Result<Json> set_default_zoom(CommandCall& call) {
  return store::set_default_zoom(call.shell(), call.state<store::Store>(), call.number("zoom"));
}
Result<Json> set_new_tab_recents(CommandCall& call) {
  return store::set_new_tab_recents(call.shell(), call.state<store::Store>(), call.flag("show"));
}
Result<Json> set_show_bookmarks_bar(CommandCall& call) {
  return store::set_show_bookmarks_bar(call.shell(), call.state<store::Store>(), call.flag("show"));
}
Result<Json> set_memory_saver(CommandCall& call) {
  return store::set_memory_saver(call.shell(), call.state<store::Store>(), call.flag("enabled"));
}
Result<Json> set_energy_saver(CommandCall& call) {
  return store::set_energy_saver(call.shell(), call.state<store::Store>(), call.flag("enabled"));
}
Result<Json> set_autofill(CommandCall& call) {
  return store::set_autofill(call.shell(), call.state<store::Store>(), call.flag("enabled"));
}
Result<Json> get_history(CommandCall& call) { return store::get_history(call.state<store::Store>()); }
Result<Json> recent_pages(CommandCall& call) {
  return store::recent_pages(call.state<store::Store>(), call.index("limit"));
}
Result<Json> remove_visit(CommandCall& call) {
  return store::remove_visit(call.state<store::Store>(), call.text("url"), call.u64("visitedAt"));
}
Result<Json> clear_history_since(CommandCall& call) {
  return store::clear_history_since(call.state<store::Store>(), call.u64("since"));
}
Result<Json> clear_history(CommandCall& call) { return store::clear_history(call.state<store::Store>()); }
Result<Json> get_bookmarks(CommandCall& call) { return store::get_bookmarks(call.state<store::Store>()); }
Result<Json> get_bookmark_folders(CommandCall& call) { return store::get_bookmark_folders(call.state<store::Store>()); }
Result<Json> add_bookmark(CommandCall& call) {
  if (auto too_long = browser::address_length_error(call.text("url"))) return error(*too_long);
  return store::add_bookmark(call.shell(), call.state<store::Store>(), call.text("url"), call.text("title"),
                             call.optional_u64("folder"));
}
Result<Json> remove_bookmark(CommandCall& call) {
  return store::remove_bookmark(call.shell(), call.state<store::Store>(), call.u64("id"));
}
Result<Json> rename_bookmark(CommandCall& call) {
  return store::rename_bookmark(call.shell(), call.state<store::Store>(), call.u64("id"), call.text("title"));
}
Result<Json> set_bookmark_url(CommandCall& call) {
  if (auto too_long = browser::address_length_error(call.text("url"))) return error(*too_long);
  return store::set_bookmark_url(call.shell(), call.state<store::Store>(), call.u64("id"), call.text("url"));
}
Result<Json> move_bookmark(CommandCall& call) {
  return store::move_bookmark(call.shell(), call.state<store::Store>(), call.u64("id"), call.optional_u64("folder"));
}
Result<Json> reorder_bookmark(CommandCall& call) {
  return store::reorder_bookmark(call.shell(), call.state<store::Store>(), call.u64("id"), call.index("index"));
}
Result<Json> create_bookmark_folder(CommandCall& call) {
  return store::create_bookmark_folder(call.shell(), call.state<store::Store>(), call.text("name"),
                                       call.optional_u64("parent"));
}
Result<Json> rename_bookmark_folder(CommandCall& call) {
  return store::rename_bookmark_folder(call.shell(), call.state<store::Store>(), call.u64("id"), call.text("name"));
}
Result<Json> delete_bookmark_folder(CommandCall& call) {
  return store::delete_bookmark_folder(call.shell(), call.state<store::Store>(), call.u64("id"));
}
Result<Json> move_bookmark_folder(CommandCall& call) {
  return store::move_bookmark_folder(call.shell(), call.state<store::Store>(), call.u64("id"),
                                     call.optional_u64("parent"));
}

}  // namespace qv::app::handlers
