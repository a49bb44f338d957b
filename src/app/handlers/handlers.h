// The bindings from the command table to each subsystem's work: each takes the checked call, reads its
// arguments and state objects, and calls the function named like the command in its subsystem.
#pragma once

#include "app/command_call.h"

namespace qv::app::handlers {

// Handled in the dispatcher itself.
Result<Json> toggle_fullscreen(CommandCall& call);
Result<Json> previous_run(CommandCall& call);

// Windows and tabs (browser_handlers.cpp).
Result<Json> get_tabs(CommandCall& call);
Result<Json> create_window(CommandCall& call);
Result<Json> create_private_window(CommandCall& call);
Result<Json> window_info(CommandCall& call);
Result<Json> zoom_window(CommandCall& call);
Result<Json> get_zoom(CommandCall& call);
Result<Json> set_chrome_height(CommandCall& call);
Result<Json> set_panel_width(CommandCall& call);
Result<Json> set_find_height(CommandCall& call);

// Tabs: lifecycle, navigation, marks, recently closed tabs and start-up restore (tab_handlers.cpp).
Result<Json> create_tab(CommandCall& call);
Result<Json> activate_tab(CommandCall& call);
Result<Json> focus_tab(CommandCall& call);
Result<Json> focus_page(CommandCall& call);
Result<Json> close_tab(CommandCall& call);
Result<Json> close_other_tabs(CommandCall& call);
Result<Json> close_tabs_to_right(CommandCall& call);
Result<Json> duplicate_tab(CommandCall& call);
Result<Json> reopen_tab(CommandCall& call);
Result<Json> get_closed_tabs(CommandCall& call);
Result<Json> navigate_tab(CommandCall& call);
Result<Json> go_back(CommandCall& call);
Result<Json> go_forward(CommandCall& call);
Result<Json> go_home(CommandCall& call);
Result<Json> reload_tab(CommandCall& call);
Result<Json> stop_tab(CommandCall& call);
Result<Json> browser_ui_ready(CommandCall& call);
Result<Json> get_open_tabs(CommandCall& call);
Result<Json> set_tab_pinned(CommandCall& call);
Result<Json> set_tab_muted(CommandCall& call);
Result<Json> set_tab_group(CommandCall& call);
Result<Json> toggle_tab_group(CommandCall& call);
Result<Json> move_tab(CommandCall& call);

// Tabs changing windows, the drag record, and the tab menu (tab_move_handlers.cpp).
Result<Json> move_tab_to_window(CommandCall& call);
Result<Json> move_tab_to_new_window(CommandCall& call);
Result<Json> begin_tab_drag(CommandCall& call);
Result<Json> end_tab_drag(CommandCall& call);
Result<Json> pending_tab_drag(CommandCall& call);
Result<Json> drop_tab_into_window(CommandCall& call);
// The drag a drop sees: taken when the call arrives, since the source's drag end follows at once.
Json pending_drag_on_arrival(platform::Shell& shell, const std::string& window_label);
Result<Json> show_tab_menu(CommandCall& call);

// Profile store (store_handlers.cpp).
Result<Json> get_browser_settings(CommandCall& call);
Result<Json> bui_complete(CommandCall& call);
Result<Json> complete_bui(CommandCall& call);
Result<Json> set_search_engine(CommandCall& call);
Result<Json> set_startup(CommandCall& call);
Result<Json> set_chrome_behaviour(CommandCall& call);
Result<Json> set_homepage(CommandCall& call);
Result<Json> set_default_zoom(CommandCall& call);
Result<Json> set_new_tab_recents(CommandCall& call);
Result<Json> set_show_bookmarks_bar(CommandCall& call);
Result<Json> set_memory_saver(CommandCall& call);
Result<Json> set_energy_saver(CommandCall& call);
Result<Json> set_autofill(CommandCall& call);
Result<Json> get_history(CommandCall& call);
Result<Json> recent_pages(CommandCall& call);
Result<Json> remove_visit(CommandCall& call);
Result<Json> clear_history_since(CommandCall& call);
Result<Json> clear_history(CommandCall& call);
Result<Json> get_bookmarks(CommandCall& call);
Result<Json> get_bookmark_folders(CommandCall& call);
Result<Json> add_bookmark(CommandCall& call);
Result<Json> remove_bookmark(CommandCall& call);
Result<Json> rename_bookmark(CommandCall& call);
Result<Json> set_bookmark_url(CommandCall& call);
Result<Json> move_bookmark(CommandCall& call);
Result<Json> reorder_bookmark(CommandCall& call);
Result<Json> create_bookmark_folder(CommandCall& call);
Result<Json> rename_bookmark_folder(CommandCall& call);
Result<Json> delete_bookmark_folder(CommandCall& call);
Result<Json> move_bookmark_folder(CommandCall& call);

// Updates and release notes (update_handlers.cpp).
Result<Json> get_update_state(CommandCall& call);
Result<Json> check_for_updates(CommandCall& call);
Result<Json> install_update(CommandCall& call);
Result<Json> set_update_auto_check(CommandCall& call);
Result<Json> skip_update_version(CommandCall& call);
Result<Json> forget_skipped_update(CommandCall& call);
Result<Json> whats_new_release(CommandCall& call);
Result<Json> whats_new_state(CommandCall& call);
Result<Json> mark_whats_new_seen(CommandCall& call);
// Bookmark files: export, import, other browsers' files (bookmark_file_handlers.cpp).
Result<Json> export_bookmarks_to_file(CommandCall& call);
Result<Json> import_bookmarks_from_file(CommandCall& call);
Result<Json> pick_bookmarks_file(CommandCall& call);
Result<Json> pick_bookmarks_export_path(CommandCall& call);
Result<Json> find_browser_bookmarks(CommandCall& call);
Result<Json> import_found_bookmarks(CommandCall& call);

// Find in page (find_handlers.cpp).
Result<Json> find_open(CommandCall& call);
Result<Json> find_search(CommandCall& call);
Result<Json> find_next(CommandCall& call);
Result<Json> find_previous(CommandCall& call);
Result<Json> find_refresh(CommandCall& call);
Result<Json> find_close(CommandCall& call);
Result<Json> find_status(CommandCall& call);

// Page actions: page source, save page, developer tools, printing (page_handlers.cpp).
Result<Json> view_source(CommandCall& call);
Result<Json> view_source_for(CommandCall& call);
Result<Json> save_page(CommandCall& call);
Result<Json> toggle_devtools(CommandCall& call);
Result<Json> print_tab(CommandCall& call);
// Site permissions (permission_handlers.cpp).
Result<Json> permission_prompts(CommandCall& call);
Result<Json> answer_permission(CommandCall& call);
Result<Json> site_permissions(CommandCall& call);
Result<Json> tab_site_permissions(CommandCall& call);
Result<Json> set_site_permission(CommandCall& call);
Result<Json> reset_site_permission(CommandCall& call);
Result<Json> reset_site_permissions(CommandCall& call);
Result<Json> reset_all_site_permissions(CommandCall& call);
Result<Json> permission_sites(CommandCall& call);
// Mirravel ID sign-in (mirravel_id_handlers.cpp).
Result<Json> account_status(CommandCall& call);
Result<Json> begin_login(CommandCall& call);
Result<Json> cancel_login(CommandCall& call);
Result<Json> sign_out(CommandCall& call);
// Downloads: the list, control, opening and the folder (download_handlers.cpp).
Result<Json> get_downloads(CommandCall& call);
Result<Json> remove_download(CommandCall& call);
Result<Json> clear_downloads(CommandCall& call);
Result<Json> control_download(CommandCall& call);
Result<Json> open_download(CommandCall& call);
Result<Json> reveal_download(CommandCall& call);
Result<Json> get_download_dir(CommandCall& call);
Result<Json> pick_download_dir(CommandCall& call);
Result<Json> clear_download_dir(CommandCall& call);

}  // namespace qv::app::handlers
