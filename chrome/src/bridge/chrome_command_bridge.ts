// The chrome's one wrapper per native command: the only road by which chrome code sends a
// command. Each wrapper sends the command's name with an object of camelCase arguments and hands
// the answer back unchanged; the wrappers neither convert nor check answers (the answer types
// only say what the native side sends). A failure rejects with the native error text.
//
// An argument left undefined is left out of the object (create_tab without a predecessor sends
// only `url`); add_bookmark's `folder` and create_bookmark_folder's `parent` default to null, so
// those keys are always present; a command without arguments sends an empty object.
import { invoke_command } from './platform';
import type {
  AccountStatus,
  Bookmark,
  BookmarkFolder,
  ClosedTab,
  Download,
  FindState,
  FoundBookmarksFile,
  HistoryEntry,
  OpenTabEntry,
  PageSource,
  PendingTabDrag,
  PermissionAnswer,
  PermissionPromptView,
  PreviousRun,
  ReleaseNotes,
  SettingsView,
  SitePermissionRecord,
  TabSitePermissions,
  TabView,
  UpdateState,
  WhatsNewState,
  WindowInfo,
} from './native_types';

export type { PreviousRun, RunOutcome } from './native_types';

export type CommandArgs = Record<string, unknown>;

/** Sends `command`, dropping the members of `args` whose value is undefined. */
export function send<Answer = unknown>(command: string, args: CommandArgs = {}): Promise<Answer> {
  const sent: CommandArgs = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) sent[key] = value;
  }
  return invoke_command(command, sent) as Promise<Answer>;
}

type FolderId = number | null;
export type ZoomDirection = 'in' | 'out' | 'reset';
export type DownloadAction = 'pause' | 'resume' | 'cancel';

// --- command wrappers, by command name -------------------------------------------------------
export const account_status = () => send<AccountStatus>('account_status');
export const activate_tab = (tabId: string) => send<null>('activate_tab', { tabId });
export const add_bookmark = (url: string, title: string, folder: FolderId = null) =>
  send<Bookmark>('add_bookmark', { url, title, folder });
export const answer_permission = (id: number, answer: PermissionAnswer) =>
  send<null>('answer_permission', { id, answer });
export const begin_login = () => send<null>('begin_login');
export const begin_tab_drag = (tabId: string) => send<null>('begin_tab_drag', { tabId });
export const browser_ui_ready = () => send<unknown>('browser_ui_ready');
export const bui_complete = () => send<boolean>('bui_complete');
export const cancel_login = () => send<null>('cancel_login');
export const check_for_updates = () => send<UpdateState>('check_for_updates');
export const clear_download_dir = () => send<string | null>('clear_download_dir');
export const clear_downloads = () => send<null>('clear_downloads');
export const clear_history = () => send<null>('clear_history');
export const clear_history_since = (since: number) => send<number>('clear_history_since', { since });
export const close_tab = (tabId: string) => send<null>('close_tab', { tabId });
export const complete_bui = () => send<null>('complete_bui');
export const control_download = (id: number, action: DownloadAction) =>
  send<null>('control_download', { id, action });
export const create_bookmark_folder = (name: string, parent: FolderId = null) =>
  send<BookmarkFolder>('create_bookmark_folder', { name, parent });
export const create_private_window = () => send<string>('create_private_window');
export const create_tab = (url: string, predecessorVisitId?: number) =>
  send<TabView>('create_tab', { url, predecessorVisitId });
export const create_window = () => send<string>('create_window');
export const delete_bookmark_folder = (id: number) => send<boolean>('delete_bookmark_folder', { id });
export const drop_tab_into_window = (index: number) => send<boolean>('drop_tab_into_window', { index });
export const end_tab_drag = () => send<null>('end_tab_drag');
export const find_browser_bookmarks = () => send<FoundBookmarksFile[]>('find_browser_bookmarks');
export const find_close = () => send<FindState>('find_close');
export const find_next = () => send<FindState>('find_next');
export const find_open = (query: string) => send<FindState>('find_open', { query });
export const find_previous = () => send<FindState>('find_previous');
export const find_search = (query: string, caseSensitive: boolean) =>
  send<FindState>('find_search', { query, caseSensitive });
export const find_status = () => send<FindState>('find_status');
export const focus_tab = (tabId: string) => send<null>('focus_tab', { tabId });
export const forget_skipped_update = () => send<UpdateState>('forget_skipped_update');
export const get_bookmark_folders = () => send<BookmarkFolder[]>('get_bookmark_folders');
export const get_bookmarks = () => send<Bookmark[]>('get_bookmarks');
export const get_browser_settings = () => send<SettingsView>('get_browser_settings');
export const get_closed_tabs = () => send<ClosedTab[]>('get_closed_tabs');
export const get_download_dir = () => send<string | null>('get_download_dir');
export const get_downloads = () => send<Download[]>('get_downloads');
export const get_history = () => send<HistoryEntry[]>('get_history');
export const get_open_tabs = () => send<OpenTabEntry[]>('get_open_tabs');
export const get_tabs = () => send<TabView[]>('get_tabs');
export const get_update_state = () => send<UpdateState>('get_update_state');
export const get_zoom = () => send<number>('get_zoom');
export const go_back = (tabId: string) => send<null>('go_back', { tabId });
export const go_forward = (tabId: string) => send<null>('go_forward', { tabId });
export const go_home = (tabId: string) => send<null>('go_home', { tabId });
export const import_found_bookmarks = (path: string) => send<number>('import_found_bookmarks', { path });
export const install_update = () => send<UpdateState>('install_update');
export const mark_whats_new_seen = () => send<WhatsNewState>('mark_whats_new_seen');
export const move_bookmark = (id: number, folder: FolderId) => send<boolean>('move_bookmark', { id, folder });
export const move_bookmark_folder = (id: number, parent: FolderId) =>
  send<boolean>('move_bookmark_folder', { id, parent });
export const move_tab = (tabId: string, index: number) => send<null>('move_tab', { tabId, index });
export const navigate_tab = (tabId: string, url: string) => send<null>('navigate_tab', { tabId, url });
export const open_download = (id: number) => send<null>('open_download', { id });
export const pending_tab_drag = () => send<PendingTabDrag | null>('pending_tab_drag');
export const permission_prompts = () => send<PermissionPromptView[]>('permission_prompts');
export const permission_sites = () => send<string[]>('permission_sites');
export const pick_bookmarks_export_path = () => send<number | null>('pick_bookmarks_export_path');
export const pick_bookmarks_file = () => send<number | null>('pick_bookmarks_file');
export const pick_download_dir = () => send<string | null>('pick_download_dir');
export const previous_run = () => send<PreviousRun>('previous_run');
export const print_tab = (tabId: string) => send<null>('print_tab', { tabId });
export const recent_pages = (limit: number) => send<HistoryEntry[]>('recent_pages', { limit });
export const reload_tab = (tabId: string) => send<null>('reload_tab', { tabId });
export const remove_bookmark = (id: number) => send<boolean>('remove_bookmark', { id });
export const remove_download = (id: number) => send<boolean>('remove_download', { id });
export const remove_visit = (url: string, visitedAt: number) => send<boolean>('remove_visit', { url, visitedAt });
export const rename_bookmark = (id: number, title: string) => send<boolean>('rename_bookmark', { id, title });
export const rename_bookmark_folder = (id: number, name: string) =>
  send<boolean>('rename_bookmark_folder', { id, name });
export const reopen_tab = () => send<null>('reopen_tab');
export const reorder_bookmark = (id: number, index: number) => send<boolean>('reorder_bookmark', { id, index });
export const reset_all_site_permissions = () => send<null>('reset_all_site_permissions');
export const reset_site_permissions = (origin: string) =>
  send<SitePermissionRecord[]>('reset_site_permissions', { origin });
export const reveal_download = (id: number) => send<null>('reveal_download', { id });
export const save_page = () => send<null>('save_page');
export const set_autofill = (enabled: boolean) => send<SettingsView>('set_autofill', { enabled });
export const set_bookmark_url = (id: number, url: string) => send<boolean>('set_bookmark_url', { id, url });
export const set_chrome_behaviour = (behaviour: string) => send<SettingsView>('set_chrome_behaviour', { behaviour });
export const set_chrome_height = (height: number) => send<null>('set_chrome_height', { height });
export const set_default_zoom = (zoom: number) => send<SettingsView>('set_default_zoom', { zoom });
export const set_energy_saver = (enabled: boolean) => send<SettingsView>('set_energy_saver', { enabled });
export const set_find_height = (height: number) => send<null>('set_find_height', { height });
export const set_homepage = (homepage: string | null) => send<SettingsView>('set_homepage', { homepage });
export const set_memory_saver = (enabled: boolean) => send<SettingsView>('set_memory_saver', { enabled });
export const set_new_tab_recents = (show: boolean) => send<SettingsView>('set_new_tab_recents', { show });
export const set_panel_width = (width: number) => send<null>('set_panel_width', { width });
export const set_search_engine = (engine: string) => send<SettingsView>('set_search_engine', { engine });
export const set_show_bookmarks_bar = (show: boolean) => send<SettingsView>('set_show_bookmarks_bar', { show });
export const set_site_permission = (origin: string, kind: string, state: string) =>
  send<SitePermissionRecord[]>('set_site_permission', { origin, kind, state });
export const set_startup = (startup: string) => send<SettingsView>('set_startup', { startup });
export const set_tab_muted = (tabId: string, muted: boolean) => send<boolean>('set_tab_muted', { tabId, muted });
export const set_update_auto_check = (enabled: boolean) => send<UpdateState>('set_update_auto_check', { enabled });
export const show_tab_menu = (tabId: string) => send<null>('show_tab_menu', { tabId });
export const sign_out = () => send<null>('sign_out');
export const site_permissions = (origin: string) => send<SitePermissionRecord[]>('site_permissions', { origin });
export const skip_update_version = (version: string) => send<UpdateState>('skip_update_version', { version });
export const stop_tab = (tabId: string) => send<null>('stop_tab', { tabId });
export const tab_site_permissions = (tabId: string) => send<TabSitePermissions>('tab_site_permissions', { tabId });
export const toggle_devtools = (tabId: string) => send<null>('toggle_devtools', { tabId });
export const toggle_fullscreen = () => send<null>('toggle_fullscreen');
export const view_source = () => send<TabView>('view_source');
export const view_source_for = (tabId: string) => send<PageSource | null>('view_source_for', { tabId });
export const whats_new_release = () => send<ReleaseNotes>('whats_new_release');
export const whats_new_state = () => send<WhatsNewState>('whats_new_state');
export const window_info = () => send<WindowInfo>('window_info');
export const zoom_window = (direction: ZoomDirection) => send<number>('zoom_window', { direction });
