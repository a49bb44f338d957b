/*
 * Holds the fixed list of commands and finds a row by its name. A row ties a name to a handler, a
 * mode and the rules its arguments are checked by; the compiler builds the rows, proves their
 * names distinct and works out an index of them by name length. At run time find_command reads
 * that index, so a name is compared only with names as long as itself. Nothing here changes while
 * the program runs, so lookups need no lock. A new row needs no change to the index, whose size
 * and contents follow from kCommands.
 */
#include "app/command_table.h"

#include <algorithm>
#include <cstdint>

#include "app/handlers/handlers.h"

namespace qv::app {
namespace {

using enum ArgKind;
using enum CommandMode;

// The rule of zoom_window's direction argument keeps a span over this array, not a copy, so the
// array has to live as long as the table does.
constexpr std::string_view kInOutResetWords[] = {"in", "out", "reset"};
// The words for control_download's action argument. The handler receives the chosen word as a
// plain string, so a word added here has to be known there too.
constexpr std::string_view kPauseResumeCancelWords[] = {"pause", "resume", "cancel"};

// Keys are those of the payload as the chrome sends them; the handler takes the arguments as its
// parameters, in this order. One row a line: the chrome's tests read the rows from this file.
// clang-format off
constexpr CommandEntry kCommands[] = {
    command<handlers::export_bookmarks_to_file>("export_bookmarks_to_file", Async, {{"path", Text}}),
    command<handlers::toggle_fullscreen>("toggle_fullscreen", Sync, {}),
    command<handlers::reveal_download>("reveal_download", Waiting, {{"id", U64}}),
    command<handlers::import_bookmarks_from_file>("import_bookmarks_from_file", Async, {{"path", Text}}),
    command<handlers::previous_run>("previous_run", Sync, {}),
    command<handlers::get_browser_settings>("get_browser_settings", Sync, {}),
    command<handlers::bui_complete>("bui_complete", Sync, {}),
    command<handlers::complete_bui>("complete_bui", Sync, {}),
    command<handlers::set_search_engine>("set_search_engine", Sync, {{"engine", Text}}),
    command<handlers::set_startup>("set_startup", Sync, {{"startup", Text}}),
    command<handlers::set_chrome_behaviour>("set_chrome_behaviour", Sync, {{"behaviour", Text}}),
    command<handlers::set_homepage>("set_homepage", Sync, {{"homepage", OptionalText}}),
    command<handlers::set_default_zoom>("set_default_zoom", Sync, {{"zoom", Number}}),
    command<handlers::set_new_tab_recents>("set_new_tab_recents", Sync, {{"show", Flag}}),
    command<handlers::set_show_bookmarks_bar>("set_show_bookmarks_bar", Sync, {{"show", Flag}}),
    command<handlers::set_memory_saver>("set_memory_saver", Sync, {{"enabled", Flag}}),
    command<handlers::set_energy_saver>("set_energy_saver", Sync, {{"enabled", Flag}}),
    command<handlers::set_autofill>("set_autofill", Sync, {{"enabled", Flag}}),
    command<handlers::get_history>("get_history", Sync, {}),
    command<handlers::recent_pages>("recent_pages", Sync, {{"limit", Index}}),
    command<handlers::remove_visit>("remove_visit", Sync, {{"url", Text}, {"visitedAt", U64}}),
    command<handlers::clear_history_since>("clear_history_since", Sync, {{"since", U64}}),
    command<handlers::clear_history>("clear_history", Sync, {}),
    command<handlers::get_bookmarks>("get_bookmarks", Async, {}),
    command<handlers::get_bookmark_folders>("get_bookmark_folders", Async, {}),
    command<handlers::add_bookmark>("add_bookmark", Sync, {{"url", Text}, {"title", Text}, {"folder", OptionalU64}}),
    command<handlers::remove_bookmark>("remove_bookmark", Sync, {{"id", U64}}),
    command<handlers::rename_bookmark>("rename_bookmark", Sync, {{"id", U64}, {"title", Text}}),
    command<handlers::set_bookmark_url>("set_bookmark_url", Sync, {{"id", U64}, {"url", Text}}),
    command<handlers::move_bookmark>("move_bookmark", Sync, {{"id", U64}, {"folder", OptionalU64}}),
    command<handlers::reorder_bookmark>("reorder_bookmark", Sync, {{"id", U64}, {"index", Index}}),
    command<handlers::create_bookmark_folder>("create_bookmark_folder", Sync, {{"name", Text}, {"parent", OptionalU64}}),
    command<handlers::rename_bookmark_folder>("rename_bookmark_folder", Sync, {{"id", U64}, {"name", Text}}),
    command<handlers::delete_bookmark_folder>("delete_bookmark_folder", Sync, {{"id", U64}}),
    command<handlers::move_bookmark_folder>("move_bookmark_folder", Sync, {{"id", U64}, {"parent", OptionalU64}}),
    command<handlers::pick_bookmarks_file>("pick_bookmarks_file", Waiting, {}),
    command<handlers::pick_bookmarks_export_path>("pick_bookmarks_export_path", Waiting, {}),
    command<handlers::find_browser_bookmarks>("find_browser_bookmarks", Async, {}),
    command<handlers::import_found_bookmarks>("import_found_bookmarks", Async, {{"path", Text}}),
    command<handlers::create_tab>("create_tab", Async, {{"url", OptionalText}, {"predecessorVisitId", OptionalU64}}),
    command<handlers::activate_tab>("activate_tab", Async, {{"tabId", Text}}),
    command<handlers::close_tab>("close_tab", Async, {{"tabId", Text}}),
    command<handlers::close_other_tabs>("close_other_tabs", Async, {{"tabId", Text}}),
    command<handlers::close_tabs_to_right>("close_tabs_to_right", Async, {{"tabId", Text}}),
    command<handlers::duplicate_tab>("duplicate_tab", Async, {{"tabId", Text}}),
    command<handlers::set_tab_pinned>("set_tab_pinned", Async, {{"tabId", Text}, {"pinned", Flag}}),
    command<handlers::set_tab_group>("set_tab_group", Async, {{"tabId", Text}, {"groupId", OptionalText}, {"groupName", OptionalText}, {"groupColor", OptionalText}, {"remove", Flag}}),
    command<handlers::toggle_tab_group>("toggle_tab_group", Async, {{"tabId", Text}}),
    command<handlers::set_tab_muted>("set_tab_muted", Async, {{"tabId", Text}, {"muted", Flag}}),
    command<handlers::move_tab>("move_tab", Async, {{"tabId", Text}, {"index", Index}}),
    command<handlers::move_tab_to_new_window>("move_tab_to_new_window", Async, {{"tabId", Text}}),
    command<handlers::move_tab_to_window>("move_tab_to_window", Async, {{"tabId", Text}, {"window", Text}, {"index", Index}}),
    command<handlers::begin_tab_drag>("begin_tab_drag", Sync, {{"tabId", Text}}),
    command<handlers::end_tab_drag>("end_tab_drag", Sync, {}),
    command<handlers::pending_tab_drag>("pending_tab_drag", Sync, {}),
    command<handlers::drop_tab_into_window>("drop_tab_into_window", Async, {{"index", Index}}, handlers::pending_drag_on_arrival),
    command<handlers::navigate_tab>("navigate_tab", Async, {{"tabId", Text}, {"url", Text}}),
    command<handlers::go_back>("go_back", Async, {{"tabId", Text}}),
    command<handlers::go_forward>("go_forward", Async, {{"tabId", Text}}),
    command<handlers::go_home>("go_home", Async, {{"tabId", Text}}),
    command<handlers::reload_tab>("reload_tab", Async, {{"tabId", Text}}),
    command<handlers::stop_tab>("stop_tab", Async, {{"tabId", Text}}),
    command<handlers::reopen_tab>("reopen_tab", Async, {}),
    command<handlers::zoom_window>("zoom_window", Async, {{"direction", Word, kInOutResetWords}}),
    command<handlers::get_zoom>("get_zoom", Sync, {}),
    command<handlers::print_tab>("print_tab", Async, {{"tabId", Text}}),
    command<handlers::view_source_for>("view_source_for", Sync, {{"tabId", Text}}),
    command<handlers::toggle_devtools>("toggle_devtools", Async, {{"tabId", Text}}),
    command<handlers::get_tabs>("get_tabs", Sync, {}),
    command<handlers::get_open_tabs>("get_open_tabs", Sync, {}),
    command<handlers::get_closed_tabs>("get_closed_tabs", Sync, {}),
    command<handlers::focus_tab>("focus_tab", Async, {{"tabId", Text}}),
    command<handlers::focus_page>("focus_page", Async, {{"tabId", Text}}),
    command<handlers::set_chrome_height>("set_chrome_height", Sync, {{"height", Number}}),
    command<handlers::set_panel_width>("set_panel_width", Sync, {{"width", Number}}),
    command<handlers::set_find_height>("set_find_height", Sync, {{"height", Number}}),
    command<handlers::create_window>("create_window", Async, {}),
    command<handlers::create_private_window>("create_private_window", Async, {}),
    command<handlers::window_info>("window_info", Sync, {}),
    command<handlers::browser_ui_ready>("browser_ui_ready", Async, {}),
    command<handlers::show_tab_menu>("show_tab_menu", Async, {{"tabId", Text}}),
    command<handlers::open_download>("open_download", Sync, {{"id", U64}}),
    command<handlers::control_download>("control_download", Async, {{"id", U64}, {"action", Word, kPauseResumeCancelWords}}),
    command<handlers::save_page>("save_page", Waiting, {}),
    command<handlers::view_source>("view_source", Waiting, {}),
    command<handlers::get_download_dir>("get_download_dir", Sync, {}),
    command<handlers::pick_download_dir>("pick_download_dir", Waiting, {}),
    command<handlers::clear_download_dir>("clear_download_dir", Sync, {}),
    command<handlers::get_downloads>("get_downloads", Sync, {}),
    command<handlers::remove_download>("remove_download", Sync, {{"id", U64}}),
    command<handlers::clear_downloads>("clear_downloads", Sync, {}),
    command<handlers::find_open>("find_open", Waiting, {{"query", OptionalText}}),
    command<handlers::find_search>("find_search", Waiting, {{"query", Text}, {"caseSensitive", Flag}}),
    command<handlers::find_next>("find_next", Waiting, {}),
    command<handlers::find_previous>("find_previous", Waiting, {}),
    command<handlers::find_refresh>("find_refresh", Waiting, {}),
    command<handlers::find_close>("find_close", Waiting, {}),
    command<handlers::find_status>("find_status", Waiting, {}),
    command<handlers::permission_prompts>("permission_prompts", Sync, {}),
    command<handlers::answer_permission>("answer_permission", Async, {{"id", U64}, {"answer", Text}}),
    command<handlers::site_permissions>("site_permissions", Sync, {{"origin", Text}}),
    command<handlers::tab_site_permissions>("tab_site_permissions", Sync, {{"tabId", Text}}),
    command<handlers::set_site_permission>("set_site_permission", Async, {{"origin", Text}, {"kind", Text}, {"state", Text}}),
    command<handlers::reset_site_permission>("reset_site_permission", Async, {{"origin", Text}, {"kind", Text}}),
    command<handlers::reset_site_permissions>("reset_site_permissions", Async, {{"origin", Text}}),
    command<handlers::reset_all_site_permissions>("reset_all_site_permissions", Sync, {}),
    command<handlers::permission_sites>("permission_sites", Sync, {}),
    command<handlers::get_update_state>("get_update_state", Sync, {}),
    command<handlers::check_for_updates>("check_for_updates", Async, {}),
    command<handlers::install_update>("install_update", Async, {}),
    command<handlers::set_update_auto_check>("set_update_auto_check", Sync, {{"enabled", Flag}}),
    command<handlers::skip_update_version>("skip_update_version", Sync, {{"version", Text}}),
    command<handlers::forget_skipped_update>("forget_skipped_update", Sync, {}),
    command<handlers::whats_new_release>("whats_new_release", Sync, {}),
    command<handlers::whats_new_state>("whats_new_state", Sync, {}),
    command<handlers::mark_whats_new_seen>("mark_whats_new_seen", Sync, {}),
    command<handlers::account_status>("account_status", Async, {}),
    command<handlers::begin_login>("begin_login", Async, {}),
    command<handlers::cancel_login>("cancel_login", Async, {}),
    command<handlers::sign_out>("sign_out", Async, {}),
};
// clang-format on

consteval bool names_are_unique() {
  // Compares each row with the rows before it, so a pair is looked at once: row 0 has none to
  // meet, row 2 meets rows 0 and 1. The work grows with the square of the table, but consteval
  // keeps all of it in the compiler.
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (kCommands[i].name == kCommands[j].name) return false;
    }
  }
  return true;
}
// find_command stops at its first match, so of two rows with one name the later could not be
// reached by name. The build stops here instead.
static_assert(names_are_unique(), "two commands share a name");

// The greatest name length in bytes, 26 with the present rows (import_bookmarks_from_file has it).
// It sizes LengthIndex::first and bounds the lengths that find_command may look up there. The
// projection only decides what is compared: max returns the whole entry, hence the second
// name.size(). The table must have at least one row, as max has no answer for an empty range.
constexpr std::size_t kLongestName =
    std::ranges::max(kCommands, {}, [](const CommandEntry& entry) { return entry.name.size(); }).name.size();

// The rows ordered by the byte length of their names: a lookup compares only the names of its length.
struct LengthIndex {
  // The rows whose names have length n are order[first[n]] .. order[first[n + 1] - 1].
  std::array<std::uint16_t, kLongestName + 2> first{};
  // Row numbers in kCommands, grouped by name length and in table order within a group. They are
  // 16 bits wide, as are the sums in `first`, so the table can have at most 65535 rows.
  std::array<std::uint16_t, std::size(kCommands)> order{};
};

// A counting sort in three passes: count the names of each length, turn the counts into starting
// places, then put each row in its place. With the present rows two names have 7 bytes (go_back
// and go_home), five have 8 and none is shorter, so order[0] and order[1] hold the 7-byte names
// and order[2] to order[6] the 8-byte ones.
consteval LengthIndex index_by_length() {
  LengthIndex index;
  // Counts one element to the right: a name of length n is counted in first[n + 1], so after this
  // pass first[8] is 2 and first[9] is 5. The shift makes the sums below come out as the starts of
  // the groups, not their ends. It is also why the array has kLongestName + 2 elements: a 26-byte
  // name is counted in first[27].
  for (const CommandEntry& entry : kCommands) ++index.first[entry.name.size() + 1];
  // Turns each element into the number of names shorter than its index: first[8] stays 2 and
  // first[9] becomes 5 + 2 = 7. Nothing is counted into first[0], so it stays 0 and the pass can
  // start at 1. The last element ends as the number of rows, which closes the group of the longest
  // names.
  for (std::size_t length = 1; length < index.first.size(); ++length) index.first[length] += index.first[length - 1];
  // Placing the rows moves these cursors forward, so it works on a copy; `first` has to keep the
  // starts for find_command.
  auto next = index.first;
  for (std::size_t row = 0; row < std::size(kCommands); ++row) {
    // Takes the place at the cursor of the row's length, then advances that cursor. go_back comes
    // before go_home in the table, so it takes order[0] and leaves next[7] at 1 for go_home.
    index.order[next[kCommands[row].name.size()]++] = static_cast<std::uint16_t>(row);
  }
  return index;
}

constexpr LengthIndex kByLength = index_by_length();

}  // namespace

// The span views the table itself, which lasts as long as the program, so a caller may keep it.
std::span<const CommandEntry> command_table() { return kCommands; }

// The pointer leads into kCommands and stays valid for the whole run; the dispatcher relies on
// this when it carries an entry into a queued task.
const CommandEntry* find_command(std::string_view name) {
  // Has to come before the index is read: a 27-byte name would reach first[28], past the last
  // element. A name of 26 bytes still fits, its group ending at first[27]. An empty name passes
  // this test, but first[0] and first[1] are both 0, so the loop does not run and the answer is
  // null.
  if (name.size() > kLongestName) return nullptr;
  // For go_back the range runs from first[7] = 0 up to first[8] = 2, so at most two names are
  // compared. A length that no row has gives two equal bounds and no comparison.
  for (std::size_t at = kByLength.first[name.size()]; at < kByLength.first[name.size() + 1]; ++at) {
    const CommandEntry& entry = kCommands[kByLength.order[at]];
    // The lengths already agree, so the bytes decide, case included: Go_Back does not match
    // go_back.
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace qv::app
