// The bindings from the command table to each subsystem's work: each takes the checked call, reads its
// arguments and state objects, and calls the function named like the command in its subsystem.
#pragma once

#include "app/command_call.h"

namespace qv::app::handlers {

// Handled in the dispatcher itself.
Result<Json> toggle_fullscreen(CommandCall& call);
// Shares its name with app::previous_run, so the handler must call that one qualified; plain
// lookup would stop at this declaration.
Result<Json> previous_run(CommandCall& call);

// Windows and tabs (browser_handlers.cpp).
Result<Json> get_tabs(CommandCall& call);
// Answers the label of the new window, or the browser's error text; create_private_window does the
// same.
Result<Json> create_window(CommandCall& call);
Result<Json> create_private_window(CommandCall& call);
// Fails with "window not found" once the calling window has gone, as do get_zoom and the three
// size setters below.
Result<Json> window_info(CommandCall& call);
// Answers the value the zoom step returns; a vanished window is no error here, unlike in get_zoom.
Result<Json> zoom_window(CommandCall& call, std::string direction);
// Looks the window up through the shell, so it belongs on the main thread, not on a worker like
// zoom_window.
Result<Json> get_zoom(CommandCall& call);
// Of the three size setters, the one whose browser step can itself fail; that error is passed on,
// and success answers null.
Result<Json> set_chrome_height(CommandCall& call, double height);
Result<Json> set_panel_width(CommandCall& call, double width);
Result<Json> set_find_height(CommandCall& call, double height);

// Tabs: lifecycle, navigation, marks, recently closed tabs and start-up restore (tab_handlers.cpp).
Result<Json> create_tab(CommandCall& call, std::optional<std::string> url,
                        std::optional<std::uint64_t> predecessor_visit_id);
// The tab is named by its id, while the calling window still comes from `call`.
Result<Json> activate_tab(CommandCall& call, std::string tab_id);
Result<Json> focus_tab(CommandCall& call, std::string tab_id);
Result<Json> focus_page(CommandCall& call, std::string tab_id);
Result<Json> close_tab(CommandCall& call, std::string tab_id);
Result<Json> close_other_tabs(CommandCall& call, std::string tab_id);
Result<Json> close_tabs_to_right(CommandCall& call, std::string tab_id);
Result<Json> duplicate_tab(CommandCall& call, std::string tab_id);
// Takes no id, so the caller cannot choose here which closed tab comes back.
Result<Json> reopen_tab(CommandCall& call);
Result<Json> get_closed_tabs(CommandCall& call);
Result<Json> navigate_tab(CommandCall& call, std::string tab_id, std::string url);
Result<Json> go_back(CommandCall& call, std::string tab_id);
Result<Json> go_forward(CommandCall& call, std::string tab_id);
Result<Json> go_home(CommandCall& call, std::string tab_id);
Result<Json> reload_tab(CommandCall& call, std::string tab_id);
Result<Json> stop_tab(CommandCall& call, std::string tab_id);
Result<Json> browser_ui_ready(CommandCall& call);
Result<Json> get_open_tabs(CommandCall& call);
// Takes the wanted state rather than flipping the current one, so a repeated call asks for the
// same result; set_tab_muted is alike.
Result<Json> set_tab_pinned(CommandCall& call, std::string tab_id, bool pinned);
Result<Json> set_tab_muted(CommandCall& call, std::string tab_id, bool muted);
// Removal has its own flag, so a missing group id need not stand for it. Each group field can be
// left out separately.
Result<Json> set_tab_group(CommandCall& call, std::string tab_id, std::optional<std::string> group_id,
                           std::optional<std::string> group_name, std::optional<std::string> group_color, bool remove);
// Reaches the group through one of its tabs, not through a group id.
Result<Json> toggle_tab_group(CommandCall& call, std::string tab_id);
Result<Json> move_tab(CommandCall& call, std::string tab_id, std::size_t index);

// Tabs changing windows, the drag record, and the tab menu (tab_move_handlers.cpp).
Result<Json> move_tab_to_window(CommandCall& call, std::string tab_id, std::string window, std::size_t index);
// Takes no index, unlike move_tab_to_window, since the target window does not exist yet.
Result<Json> move_tab_to_new_window(CommandCall& call, std::string tab_id);
Result<Json> begin_tab_drag(CommandCall& call, std::string tab_id);
Result<Json> end_tab_drag(CommandCall& call);
Result<Json> pending_tab_drag(CommandCall& call);
// Names only the position: the dragged tab has to come from the drag record, which
// pending_drag_on_arrival takes as the call arrives.
Result<Json> drop_tab_into_window(CommandCall& call, std::size_t index);
// The drag a drop sees: taken when the call arrives, since the source's drag end follows at once.
Json pending_drag_on_arrival(const AppParts& parts, const std::string& window_label);
Result<Json> show_tab_menu(CommandCall& call, std::string tab_id);

// Profile store (store_handlers.cpp).
Result<Json> get_browser_settings(CommandCall& call);
Result<Json> bui_complete(CommandCall& call);
// Easily mixed up with bui_complete above. The work behind this name, in first_run_window.cpp,
// changes state: it marks setup complete and swaps the windows.
Result<Json> complete_bui(CommandCall& call);
Result<Json> set_search_engine(CommandCall& call, std::string engine);
Result<Json> set_startup(CommandCall& call, std::string startup);
Result<Json> set_chrome_behaviour(CommandCall& call, std::string behaviour);
// The homepage can be absent, which is a different request from an empty string.
Result<Json> set_homepage(CommandCall& call, std::optional<std::string> homepage);
Result<Json> set_default_zoom(CommandCall& call, double zoom);
Result<Json> set_new_tab_recents(CommandCall& call, bool show);
Result<Json> set_show_bookmarks_bar(CommandCall& call, bool show);
Result<Json> set_memory_saver(CommandCall& call, bool enabled);
Result<Json> set_energy_saver(CommandCall& call, bool enabled);
Result<Json> set_autofill(CommandCall& call, bool enabled);
Result<Json> get_history(CommandCall& call);
Result<Json> recent_pages(CommandCall& call, std::size_t limit);
// Needs address and time together, because one address can be visited many times.
Result<Json> remove_visit(CommandCall& call, std::string url, std::uint64_t visited_at);
Result<Json> clear_history_since(CommandCall& call, std::uint64_t since);
Result<Json> clear_history(CommandCall& call);
Result<Json> get_bookmarks(CommandCall& call);
Result<Json> get_bookmark_folders(CommandCall& call);
// A missing folder is a case of its own, distinct from every folder id, 0 included. The optional
// folder and parent arguments below work the same way.
Result<Json> add_bookmark(CommandCall& call, std::string url, std::string title, std::optional<std::uint64_t> folder);
Result<Json> remove_bookmark(CommandCall& call, std::uint64_t id);
Result<Json> rename_bookmark(CommandCall& call, std::uint64_t id, std::string title);
Result<Json> set_bookmark_url(CommandCall& call, std::uint64_t id, std::string url);
Result<Json> move_bookmark(CommandCall& call, std::uint64_t id, std::optional<std::uint64_t> folder);
Result<Json> reorder_bookmark(CommandCall& call, std::uint64_t id, std::size_t index);
Result<Json> create_bookmark_folder(CommandCall& call, std::string name, std::optional<std::uint64_t> parent);
Result<Json> rename_bookmark_folder(CommandCall& call, std::uint64_t id, std::string name);
Result<Json> delete_bookmark_folder(CommandCall& call, std::uint64_t id);
Result<Json> move_bookmark_folder(CommandCall& call, std::uint64_t id, std::optional<std::uint64_t> parent);
// Tells every web view that the bookmarks changed ("bookmarks-changed", payload null).
void emit_bookmarks_changed(platform::Shell& shell);

// Updates and release notes (update_handlers.cpp).
Result<Json> get_update_state(CommandCall& call);
Result<Json> check_for_updates(CommandCall& call);
Result<Json> install_update(CommandCall& call);
Result<Json> set_update_auto_check(CommandCall& call, bool enabled);
Result<Json> skip_update_version(CommandCall& call, std::string version);
// Takes no version, while skip_update_version must be told which one to skip.
Result<Json> forget_skipped_update(CommandCall& call);
Result<Json> whats_new_release(CommandCall& call);
Result<Json> whats_new_state(CommandCall& call);
Result<Json> mark_whats_new_seen(CommandCall& call);
// Bookmark files: export, import, other browsers' files (bookmark_file_handlers.cpp).
Result<Json> export_bookmarks_to_file(CommandCall& call, std::string path);
// Answers the number of bookmarks added. An import that adds 0 still emits "bookmarks-changed"; a
// failed one emits nothing and answers its error.
Result<Json> import_bookmarks_from_file(CommandCall& call, std::string path);
// Asks for the file and imports it in one command. Null means the user cancelled, while 0 means a
// file was read and added nothing.
Result<Json> pick_bookmarks_file(CommandCall& call);
// Does more than pick a path: it also writes the export there and answers the number of bookmarks
// written, or null when the user cancelled.
Result<Json> pick_bookmarks_export_path(CommandCall& call);
Result<Json> find_browser_bookmarks(CommandCall& call);
// Takes the path from the caller without opening a dialog, and answers like
// import_bookmarks_from_file.
Result<Json> import_found_bookmarks(CommandCall& call, std::string path);

// Find in page (find_handlers.cpp).
Result<Json> find_open(CommandCall& call, std::optional<std::string> query);
// Query and case choice travel with this command; find_next and find_previous carry neither, only
// the window.
Result<Json> find_search(CommandCall& call, std::string query, bool case_sensitive);
Result<Json> find_next(CommandCall& call);
Result<Json> find_previous(CommandCall& call);
Result<Json> find_refresh(CommandCall& call);
Result<Json> find_close(CommandCall& call);
Result<Json> find_status(CommandCall& call);

// Page actions: page source, save page, developer tools, printing (page_handlers.cpp).
Result<Json> view_source(CommandCall& call);
// Works from the tab id alone, where view_source starts from the calling window.
Result<Json> view_source_for(CommandCall& call, std::string tab_id);
Result<Json> save_page(CommandCall& call);
// Answers null on success, as print_tab does, so a chrome learns nothing about the resulting state
// from it.
Result<Json> toggle_devtools(CommandCall& call, std::string tab_id);
Result<Json> print_tab(CommandCall& call, std::string tab_id);
// Site permissions (permission_handlers.cpp).
Result<Json> permission_prompts(CommandCall& call);
Result<Json> answer_permission(CommandCall& call, std::uint64_t id, std::string answer);
Result<Json> site_permissions(CommandCall& call, std::string origin);
// Starts from a tab id where site_permissions needs the origin.
Result<Json> tab_site_permissions(CommandCall& call, std::string tab_id);
Result<Json> set_site_permission(CommandCall& call, std::string origin, std::string kind, std::string state);
// The narrowest of three resets: one kind for one origin. The next covers a whole origin, and the
// last takes no origin at all.
Result<Json> reset_site_permission(CommandCall& call, std::string origin, std::string kind);
Result<Json> reset_site_permissions(CommandCall& call, std::string origin);
Result<Json> reset_all_site_permissions(CommandCall& call);
Result<Json> permission_sites(CommandCall& call);
// Mirravel ID sign-in (mirravel_id_handlers.cpp).
Result<Json> account_status(CommandCall& call);
// Null says that the sign-in was begun, not that it has finished.
Result<Json> begin_login(CommandCall& call);
Result<Json> cancel_login(CommandCall& call);
Result<Json> sign_out(CommandCall& call);
// Downloads: the list, control, opening and the folder (download_handlers.cpp).
Result<Json> get_downloads(CommandCall& call);
Result<Json> remove_download(CommandCall& call, std::uint64_t id);
// Answers null and emits the change itself, unlike remove_download, which returns the store's
// answer as it is.
Result<Json> clear_downloads(CommandCall& call);
Result<Json> control_download(CommandCall& call, std::uint64_t id, std::string action);
// The chrome passes an id, never a path; the page step is given the store to find the download.
Result<Json> open_download(CommandCall& call, std::uint64_t id);
Result<Json> reveal_download(CommandCall& call, std::uint64_t id);
Result<Json> get_download_dir(CommandCall& call);
Result<Json> pick_download_dir(CommandCall& call);
Result<Json> clear_download_dir(CommandCall& call);

}  // namespace qv::app::handlers
