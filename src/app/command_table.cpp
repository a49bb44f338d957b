#include "app/command_table.h"

#include <cstring>
#include <vector>

#include "app/handlers/handlers.h"

namespace qv::app {
namespace {

constexpr std::string_view kInOutResetWords[] = {"in", "out", "reset"};
constexpr std::string_view kPauseResumeCancelWords[] = {"pause", "resume", "cancel"};

// Keys are those of the payload as the chrome sends them, in the order the handler reads them.
// One entry a line, read as a table.
// clang-format off
constexpr CommandEntry kCommands[] = {
    {"export_bookmarks_to_file", 1, CommandMode::Async, {{{"path", ArgKind::Text}}}, 1, handlers::export_bookmarks_to_file},
    {"toggle_fullscreen", 1, CommandMode::Sync, {{}}, 0, handlers::toggle_fullscreen},
    {"reveal_download", 1, CommandMode::Waiting, {{{"id", ArgKind::U64}}}, 1, handlers::reveal_download},
    {"import_bookmarks_from_file", 1, CommandMode::Async, {{{"path", ArgKind::Text}}}, 1, handlers::import_bookmarks_from_file},
    {"previous_run", 1, CommandMode::Sync, {{}}, 0, handlers::previous_run},
    {"get_browser_settings", 3, CommandMode::Sync, {{}}, 0, handlers::get_browser_settings},
    {"bui_complete", 3, CommandMode::Sync, {{}}, 0, handlers::bui_complete},
    {"complete_bui", 3, CommandMode::Sync, {{}}, 0, handlers::complete_bui},
    {"set_search_engine", 3, CommandMode::Sync, {{{"engine", ArgKind::Text}}}, 1, handlers::set_search_engine},
    {"set_startup", 3, CommandMode::Sync, {{{"startup", ArgKind::Text}}}, 1, handlers::set_startup},
    {"set_chrome_behaviour", 3, CommandMode::Sync, {{{"behaviour", ArgKind::Text}}}, 1, handlers::set_chrome_behaviour},
    {"set_homepage", 3, CommandMode::Sync, {{{"homepage", ArgKind::OptionalText}}}, 1, handlers::set_homepage},
    {"set_default_zoom", 3, CommandMode::Sync, {{{"zoom", ArgKind::Number}}}, 1, handlers::set_default_zoom},
    {"set_new_tab_recents", 3, CommandMode::Sync, {{{"show", ArgKind::Flag}}}, 1, handlers::set_new_tab_recents},
    {"set_show_bookmarks_bar", 3, CommandMode::Sync, {{{"show", ArgKind::Flag}}}, 1, handlers::set_show_bookmarks_bar},
    {"set_memory_saver", 3, CommandMode::Sync, {{{"enabled", ArgKind::Flag}}}, 1, handlers::set_memory_saver},
    {"set_energy_saver", 3, CommandMode::Sync, {{{"enabled", ArgKind::Flag}}}, 1, handlers::set_energy_saver},
    {"set_autofill", 3, CommandMode::Sync, {{{"enabled", ArgKind::Flag}}}, 1, handlers::set_autofill},
    {"get_history", 3, CommandMode::Sync, {{}}, 0, handlers::get_history},
    {"recent_pages", 3, CommandMode::Sync, {{{"limit", ArgKind::Index}}}, 1, handlers::recent_pages},
    {"remove_visit", 3, CommandMode::Sync, {{{"url", ArgKind::Text}, {"visitedAt", ArgKind::U64}}}, 2, handlers::remove_visit},
    {"clear_history_since", 3, CommandMode::Sync, {{{"since", ArgKind::U64}}}, 1, handlers::clear_history_since},
    {"clear_history", 3, CommandMode::Sync, {{}}, 0, handlers::clear_history},
    {"get_bookmarks", 3, CommandMode::Async, {{}}, 0, handlers::get_bookmarks},
    {"get_bookmark_folders", 3, CommandMode::Async, {{}}, 0, handlers::get_bookmark_folders},
    {"add_bookmark", 3, CommandMode::Sync, {{{"url", ArgKind::Text}, {"title", ArgKind::Text}, {"folder", ArgKind::OptionalU64}}}, 3, handlers::add_bookmark},
    {"remove_bookmark", 3, CommandMode::Sync, {{{"id", ArgKind::U64}}}, 1, handlers::remove_bookmark},
    {"rename_bookmark", 3, CommandMode::Sync, {{{"id", ArgKind::U64}, {"title", ArgKind::Text}}}, 2, handlers::rename_bookmark},
    {"set_bookmark_url", 3, CommandMode::Sync, {{{"id", ArgKind::U64}, {"url", ArgKind::Text}}}, 2, handlers::set_bookmark_url},
    {"move_bookmark", 3, CommandMode::Sync, {{{"id", ArgKind::U64}, {"folder", ArgKind::OptionalU64}}}, 2, handlers::move_bookmark},
    {"reorder_bookmark", 3, CommandMode::Sync, {{{"id", ArgKind::U64}, {"index", ArgKind::Index}}}, 2, handlers::reorder_bookmark},
    {"create_bookmark_folder", 3, CommandMode::Sync, {{{"name", ArgKind::Text}, {"parent", ArgKind::OptionalU64}}}, 2, handlers::create_bookmark_folder},
    {"rename_bookmark_folder", 3, CommandMode::Sync, {{{"id", ArgKind::U64}, {"name", ArgKind::Text}}}, 2, handlers::rename_bookmark_folder},
    {"delete_bookmark_folder", 3, CommandMode::Sync, {{{"id", ArgKind::U64}}}, 1, handlers::delete_bookmark_folder},
    {"move_bookmark_folder", 3, CommandMode::Sync, {{{"id", ArgKind::U64}, {"parent", ArgKind::OptionalU64}}}, 2, handlers::move_bookmark_folder},
    {"pick_bookmarks_file", 3, CommandMode::Waiting, {{}}, 0, handlers::pick_bookmarks_file},
    {"pick_bookmarks_export_path", 3, CommandMode::Waiting, {{}}, 0, handlers::pick_bookmarks_export_path},
    {"find_browser_bookmarks", 3, CommandMode::Async, {{}}, 0, handlers::find_browser_bookmarks},
    {"import_found_bookmarks", 3, CommandMode::Async, {{{"path", ArgKind::Text}}}, 1, handlers::import_found_bookmarks},
    {"create_tab", 4, CommandMode::Async, {{{"url", ArgKind::OptionalText}, {"predecessorVisitId", ArgKind::OptionalU64}}}, 2, handlers::create_tab},
    {"activate_tab", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::activate_tab},
    {"close_tab", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::close_tab},
    {"close_other_tabs", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::close_other_tabs},
    {"close_tabs_to_right", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::close_tabs_to_right},
    {"duplicate_tab", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::duplicate_tab},
    {"set_tab_pinned", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}, {"pinned", ArgKind::Flag}}}, 2, handlers::set_tab_pinned},
    {"set_tab_group", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}, {"groupId", ArgKind::OptionalText}, {"groupName", ArgKind::OptionalText}, {"groupColor", ArgKind::OptionalText}, {"remove", ArgKind::Flag}}}, 5, handlers::set_tab_group},
    {"toggle_tab_group", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::toggle_tab_group},
    {"set_tab_muted", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}, {"muted", ArgKind::Flag}}}, 2, handlers::set_tab_muted},
    {"move_tab", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}, {"index", ArgKind::Index}}}, 2, handlers::move_tab},
    {"move_tab_to_new_window", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::move_tab_to_new_window},
    {"move_tab_to_window", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}, {"window", ArgKind::Text}, {"index", ArgKind::Index}}}, 3, handlers::move_tab_to_window},
    {"begin_tab_drag", 4, CommandMode::Sync, {{{"tabId", ArgKind::Text}}}, 1, handlers::begin_tab_drag},
    {"end_tab_drag", 4, CommandMode::Sync, {{}}, 0, handlers::end_tab_drag},
    {"pending_tab_drag", 4, CommandMode::Sync, {{}}, 0, handlers::pending_tab_drag},
    {"drop_tab_into_window", 4, CommandMode::Async, {{{"index", ArgKind::Index}}}, 1, handlers::drop_tab_into_window,
     handlers::pending_drag_on_arrival},
    {"navigate_tab", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}, {"url", ArgKind::Text}}}, 2, handlers::navigate_tab},
    {"go_back", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::go_back},
    {"go_forward", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::go_forward},
    {"go_home", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::go_home},
    {"reload_tab", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::reload_tab},
    {"stop_tab", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::stop_tab},
    {"reopen_tab", 4, CommandMode::Async, {{}}, 0, handlers::reopen_tab},
    {"zoom_window", 4, CommandMode::Async, {{{"direction", ArgKind::Word, kInOutResetWords}}}, 1, handlers::zoom_window},
    {"get_zoom", 4, CommandMode::Sync, {{}}, 0, handlers::get_zoom},
    {"print_tab", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::print_tab},
    {"view_source_for", 4, CommandMode::Sync, {{{"tabId", ArgKind::Text}}}, 1, handlers::view_source_for},
    {"toggle_devtools", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::toggle_devtools},
    {"get_tabs", 4, CommandMode::Sync, {{}}, 0, handlers::get_tabs},
    {"get_open_tabs", 4, CommandMode::Sync, {{}}, 0, handlers::get_open_tabs},
    {"get_closed_tabs", 4, CommandMode::Sync, {{}}, 0, handlers::get_closed_tabs},
    {"focus_tab", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::focus_tab},
    {"focus_page", 4, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::focus_page},
    {"set_chrome_height", 4, CommandMode::Sync, {{{"height", ArgKind::Number}}}, 1, handlers::set_chrome_height},
    {"set_panel_width", 4, CommandMode::Sync, {{{"width", ArgKind::Number}}}, 1, handlers::set_panel_width},
    {"set_find_height", 4, CommandMode::Sync, {{{"height", ArgKind::Number}}}, 1, handlers::set_find_height},
    {"create_window", 4, CommandMode::Async, {{}}, 0, handlers::create_window},
    {"create_private_window", 4, CommandMode::Async, {{}}, 0, handlers::create_private_window},
    {"window_info", 4, CommandMode::Sync, {{}}, 0, handlers::window_info},
    {"browser_ui_ready", 4, CommandMode::Async, {{}}, 0, handlers::browser_ui_ready},
    {"show_tab_menu", 5, CommandMode::Async, {{{"tabId", ArgKind::Text}}}, 1, handlers::show_tab_menu},
    {"open_download", 5, CommandMode::Sync, {{{"id", ArgKind::U64}}}, 1, handlers::open_download},
    {"control_download", 5, CommandMode::Async, {{{"id", ArgKind::U64}, {"action", ArgKind::Word, kPauseResumeCancelWords}}}, 2, handlers::control_download},
    {"save_page", 5, CommandMode::Waiting, {{}}, 0, handlers::save_page},
    {"view_source", 5, CommandMode::Waiting, {{}}, 0, handlers::view_source},
    {"get_download_dir", 5, CommandMode::Sync, {{}}, 0, handlers::get_download_dir},
    {"pick_download_dir", 5, CommandMode::Waiting, {{}}, 0, handlers::pick_download_dir},
    {"clear_download_dir", 5, CommandMode::Sync, {{}}, 0, handlers::clear_download_dir},
    {"get_downloads", 5, CommandMode::Sync, {{}}, 0, handlers::get_downloads},
    {"remove_download", 5, CommandMode::Sync, {{{"id", ArgKind::U64}}}, 1, handlers::remove_download},
    {"clear_downloads", 5, CommandMode::Sync, {{}}, 0, handlers::clear_downloads},
    {"find_open", 5, CommandMode::Waiting, {{{"query", ArgKind::OptionalText}}}, 1, handlers::find_open},
    {"find_search", 5, CommandMode::Waiting, {{{"query", ArgKind::Text}, {"caseSensitive", ArgKind::Flag}}}, 2, handlers::find_search},
    {"find_next", 5, CommandMode::Waiting, {{}}, 0, handlers::find_next},
    {"find_previous", 5, CommandMode::Waiting, {{}}, 0, handlers::find_previous},
    {"find_refresh", 5, CommandMode::Waiting, {{}}, 0, handlers::find_refresh},
    {"find_close", 5, CommandMode::Waiting, {{}}, 0, handlers::find_close},
    {"find_status", 5, CommandMode::Waiting, {{}}, 0, handlers::find_status},
    {"permission_prompts", 6, CommandMode::Sync, {{}}, 0, handlers::permission_prompts},
    {"answer_permission", 6, CommandMode::Async, {{{"id", ArgKind::U64}, {"answer", ArgKind::Text}}}, 2, handlers::answer_permission},
    {"site_permissions", 6, CommandMode::Sync, {{{"origin", ArgKind::Text}}}, 1, handlers::site_permissions},
    {"tab_site_permissions", 6, CommandMode::Sync, {{{"tabId", ArgKind::Text}}}, 1, handlers::tab_site_permissions},
    {"set_site_permission", 6, CommandMode::Async, {{{"origin", ArgKind::Text}, {"kind", ArgKind::Text}, {"state", ArgKind::Text}}}, 3, handlers::set_site_permission},
    {"reset_site_permission", 6, CommandMode::Async, {{{"origin", ArgKind::Text}, {"kind", ArgKind::Text}}}, 2, handlers::reset_site_permission},
    {"reset_site_permissions", 6, CommandMode::Async, {{{"origin", ArgKind::Text}}}, 1, handlers::reset_site_permissions},
    {"reset_all_site_permissions", 6, CommandMode::Sync, {{}}, 0, handlers::reset_all_site_permissions},
    {"permission_sites", 6, CommandMode::Sync, {{}}, 0, handlers::permission_sites},
    {"get_update_state", 7, CommandMode::Sync, {{}}, 0, handlers::get_update_state},
    {"check_for_updates", 7, CommandMode::Async, {{}}, 0, handlers::check_for_updates},
    {"install_update", 7, CommandMode::Async, {{}}, 0, handlers::install_update},
    {"set_update_auto_check", 7, CommandMode::Sync, {{{"enabled", ArgKind::Flag}}}, 1, handlers::set_update_auto_check},
    {"skip_update_version", 7, CommandMode::Sync, {{{"version", ArgKind::Text}}}, 1, handlers::skip_update_version},
    {"forget_skipped_update", 7, CommandMode::Sync, {{}}, 0, handlers::forget_skipped_update},
    {"whats_new_release", 7, CommandMode::Sync, {{}}, 0, handlers::whats_new_release},
    {"whats_new_state", 7, CommandMode::Sync, {{}}, 0, handlers::whats_new_state},
    {"mark_whats_new_seen", 7, CommandMode::Sync, {{}}, 0, handlers::mark_whats_new_seen},
    {"account_status", 8, CommandMode::Async, {{}}, 0, handlers::account_status},
    {"begin_login", 8, CommandMode::Async, {{}}, 0, handlers::begin_login},
    {"cancel_login", 8, CommandMode::Async, {{}}, 0, handlers::cancel_login},
    {"sign_out", 8, CommandMode::Async, {{}}, 0, handlers::sign_out},
};
// clang-format on

constexpr std::size_t kLongestName = 26;

// Names grouped by byte length, built once; lookups then compare within one group.
struct LengthIndex {
  std::array<std::vector<const CommandEntry*>, kLongestName + 1> by_length;
  LengthIndex() {
    for (const auto& entry : kCommands) by_length[entry.name.size()].push_back(&entry);
  }
};

const LengthIndex& length_index() {
  static const LengthIndex index;
  return index;
}

bool same_name(std::string_view a, std::string_view b) {
  // Equal lengths already; 8- and 16-byte names compare as whole words.
  if (a.size() == 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data(), 8);
    std::memcpy(&y, b.data(), 8);
    return x == y;
  }
  if (a.size() == 16) {
    std::uint64_t x[2], y[2];
    std::memcpy(x, a.data(), 16);
    std::memcpy(y, b.data(), 16);
    return x[0] == y[0] && x[1] == y[1];
  }
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

const CommandEntry* find_command(std::string_view name) {
  if (name.size() < 7 || name.size() > kLongestName || name.size() == 23 || name.size() == 25) return nullptr;
  for (const CommandEntry* entry : length_index().by_length[name.size()]) {
    if (same_name(entry->name, name)) return entry;
  }
  return nullptr;
}

}  // namespace qv::app
