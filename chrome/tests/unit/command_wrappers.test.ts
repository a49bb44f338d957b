import { afterEach, describe, expect, it } from 'vitest';
import * as commands from '../../src/bridge/chrome_command_bridge';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';
import { native_command_table, parse_native_table, type NativeArgument } from './native_command_table';

afterEach(remove_fake_bridge);

// Every wrapper: the arguments it is called with and the exact object it must send. A wrapper missing
// here fails the completeness check below; what each sends is held against the native table.
const WIRE: Record<string, [unknown[], Record<string, unknown>]> = {
  account_status: [[], {}],
  activate_tab: [['tab-1'], { tabId: 'tab-1' }],
  add_bookmark: [['https://a.example/', 'A'], { url: 'https://a.example/', title: 'A', folder: null }],
  answer_permission: [[4, 'allow_once'], { id: 4, answer: 'allow_once' }],
  begin_login: [[], {}],
  begin_tab_drag: [['tab-2'], { tabId: 'tab-2' }],
  browser_ui_ready: [[], {}],
  bui_complete: [[], {}],
  cancel_login: [[], {}],
  check_for_updates: [[], {}],
  clear_download_dir: [[], {}],
  clear_downloads: [[], {}],
  clear_history: [[], {}],
  clear_history_since: [[1700000000000], { since: 1700000000000 }],
  close_tab: [['tab-1'], { tabId: 'tab-1' }],
  complete_bui: [[], {}],
  control_download: [[7, 'pause'], { id: 7, action: 'pause' }],
  create_bookmark_folder: [['Work'], { name: 'Work', parent: null }],
  create_private_window: [[], {}],
  create_tab: [['quorvane//newtab'], { url: 'quorvane//newtab' }],
  create_window: [[], {}],
  delete_bookmark_folder: [[3], { id: 3 }],
  drop_tab_into_window: [[0], { index: 0 }],
  end_tab_drag: [[], {}],
  find_browser_bookmarks: [[], {}],
  find_close: [[], {}],
  find_next: [[], {}],
  find_open: [[''], { query: '' }],
  find_previous: [[], {}],
  find_search: [['needle', false], { query: 'needle', caseSensitive: false }],
  find_status: [[], {}],
  focus_page: [['tab-9'], { tabId: 'tab-9' }],
  focus_tab: [['tab-9'], { tabId: 'tab-9' }],
  forget_skipped_update: [[], {}],
  get_bookmark_folders: [[], {}],
  get_bookmarks: [[], {}],
  get_browser_settings: [[], {}],
  get_closed_tabs: [[], {}],
  get_download_dir: [[], {}],
  get_downloads: [[], {}],
  get_history: [[], {}],
  get_open_tabs: [[], {}],
  get_tabs: [[], {}],
  get_update_state: [[], {}],
  get_zoom: [[], {}],
  go_back: [['tab-1'], { tabId: 'tab-1' }],
  go_forward: [['tab-1'], { tabId: 'tab-1' }],
  go_home: [['tab-1'], { tabId: 'tab-1' }],
  import_found_bookmarks: [['/home/u/.config/chromium/Default/Bookmarks'], { path: '/home/u/.config/chromium/Default/Bookmarks' }],
  install_update: [[], {}],
  mark_whats_new_seen: [[], {}],
  move_bookmark: [[5, null], { id: 5, folder: null }],
  move_bookmark_folder: [[6, 2], { id: 6, parent: 2 }],
  move_tab: [['tab-2', 3], { tabId: 'tab-2', index: 3 }],
  navigate_tab: [['tab-1', 'https://example.com/'], { tabId: 'tab-1', url: 'https://example.com/' }],
  open_download: [[8], { id: 8 }],
  pending_tab_drag: [[], {}],
  permission_prompts: [[], {}],
  permission_sites: [[], {}],
  pick_bookmarks_export_path: [[], {}],
  pick_bookmarks_file: [[], {}],
  pick_download_dir: [[], {}],
  previous_run: [[], {}],
  print_tab: [['tab-1'], { tabId: 'tab-1' }],
  recent_pages: [[8], { limit: 8 }],
  reload_tab: [['tab-1'], { tabId: 'tab-1' }],
  remove_bookmark: [[9], { id: 9 }],
  remove_download: [[10], { id: 10 }],
  remove_visit: [['https://a.example/', 1700000000001], { url: 'https://a.example/', visitedAt: 1700000000001 }],
  rename_bookmark: [[11, 'B'], { id: 11, title: 'B' }],
  rename_bookmark_folder: [[12, 'C'], { id: 12, name: 'C' }],
  reopen_tab: [[], {}],
  reorder_bookmark: [[13, 0], { id: 13, index: 0 }],
  reset_all_site_permissions: [[], {}],
  reset_site_permissions: [['https://a.example'], { origin: 'https://a.example' }],
  reveal_download: [[14], { id: 14 }],
  save_page: [[], {}],
  set_autofill: [[false], { enabled: false }],
  set_bookmark_url: [[15, 'https://b.example/'], { id: 15, url: 'https://b.example/' }],
  set_chrome_behaviour: [['autoHide'], { behaviour: 'autoHide' }],
  set_chrome_height: [[88.5], { height: 88.5 }],
  set_default_zoom: [[1.25], { zoom: 1.25 }],
  set_energy_saver: [[true], { enabled: true }],
  set_find_height: [[46], { height: 46 }],
  set_homepage: [[null], { homepage: null }],
  set_memory_saver: [[true], { enabled: true }],
  set_new_tab_recents: [[false], { show: false }],
  set_panel_width: [[272], { width: 272 }],
  set_search_engine: [['duckDuckGo'], { engine: 'duckDuckGo' }],
  set_show_bookmarks_bar: [[true], { show: true }],
  set_site_permission: [['https://a.example', 'camera', 'ask'], { origin: 'https://a.example', kind: 'camera', state: 'ask' }],
  set_startup: [['newTab'], { startup: 'newTab' }],
  set_tab_muted: [['tab-1', true], { tabId: 'tab-1', muted: true }],
  set_update_auto_check: [[false], { enabled: false }],
  show_tab_menu: [['tab-1'], { tabId: 'tab-1' }],
  sign_out: [[], {}],
  site_permissions: [['https://a.example'], { origin: 'https://a.example' }],
  skip_update_version: [['1.0.0'], { version: '1.0.0' }],
  stop_tab: [['tab-1'], { tabId: 'tab-1' }],
  tab_site_permissions: [['tab-1'], { tabId: 'tab-1' }],
  toggle_devtools: [['tab-1'], { tabId: 'tab-1' }],
  toggle_fullscreen: [[], {}],
  view_source: [[], {}],
  view_source_for: [['tab-4'], { tabId: 'tab-4' }],
  whats_new_release: [[], {}],
  whats_new_state: [[], {}],
  window_info: [[], {}],
  zoom_window: [['reset'], { direction: 'reset' }],
};

const NATIVE = native_command_table();

// What the native side reads an argument of each kind as (optional kinds also take null).
const FITS_KIND: Record<string, (value: unknown) => boolean> = {
  Text: (value) => typeof value === 'string',
  OptionalText: (value) => typeof value === 'string',
  Flag: (value) => typeof value === 'boolean',
  U64: (value) => Number.isSafeInteger(value) && (value as number) >= 0,
  OptionalU64: (value) => Number.isSafeInteger(value) && (value as number) >= 0,
  Index: (value) => Number.isSafeInteger(value) && (value as number) >= 0,
  Number: (value) => typeof value === 'number' && Number.isFinite(value),
  Word: (value) => typeof value === 'string',
};

/** What is wrong with sending `sent` as `command`, as the native table reads it; empty when nothing. */
function native_refusals(command: string, sent: Record<string, unknown>): string[] {
  const native = NATIVE.get(command);
  if (!native) return [`${command} is not a native command`];
  const by_key = new Map<string, NativeArgument>(native.args.map((arg) => [arg.key, arg]));
  const refusals: string[] = [];
  for (const [key, value] of Object.entries(sent)) {
    const arg = by_key.get(key);
    if (!arg) refusals.push(`${key} is not an argument of ${command}`);
    else if (!(arg.optional && value === null) && !FITS_KIND[arg.kind]!(value)) {
      refusals.push(`${key} does not fit ${arg.kind}`);
    }
  }
  for (const arg of native.args) {
    if (!arg.optional && !(arg.key in sent)) refusals.push(`${arg.key} is missing`);
  }
  return refusals;
}

const wrappers = Object.entries(commands).filter(
  ([name, value]) => typeof value === 'function' && name !== 'send',
) as [string, (...args: unknown[]) => Promise<unknown>][];

describe('command wrappers', () => {
  it('every wrapper has its wire form listed, and every listed command has a wrapper', () => {
    expect(wrappers.map(([name]) => name).sort()).toEqual(Object.keys(WIRE).sort());
  });

  it.each(Object.entries(WIRE))('%s sends what the native table reads', (name, [, sent]) => {
    expect(native_refusals(name, sent)).toEqual([]);
  });

  it.each(Object.entries(WIRE))('%s sends its name and exactly its arguments', async (name, [args, sent]) => {
    const bridge = install_fake_bridge('main', { [name]: null });
    const wrapper = (commands as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>)[name]!;
    await wrapper(...args);
    expect(bridge.invoke).toHaveBeenCalledTimes(1);
    expect(bridge.invoke.mock.calls[0]![0]).toBe(name);
    expect(bridge.invoke.mock.calls[0]![1]).toStrictEqual(sent);
  });

  it.each([
    ['create_tab with a predecessor', () => commands.create_tab('https://a.example/', 42), { url: 'https://a.example/', predecessorVisitId: 42 }],
    ['add_bookmark into a folder', () => commands.add_bookmark('https://a.example/', 'A', 3), { url: 'https://a.example/', title: 'A', folder: 3 }],
    ['create_bookmark_folder under a parent', () => commands.create_bookmark_folder('Sub', 3), { name: 'Sub', parent: 3 }],
    ['set_homepage with an address', () => commands.set_homepage('https://a.example/'), { homepage: 'https://a.example/' }],
  ])('%s', async (_case, call, sent) => {
    const bridge = install_fake_bridge('main', { create_tab: null, add_bookmark: null, create_bookmark_folder: null, set_homepage: null });
    await call();
    expect(bridge.invoke.mock.calls[0]![1]).toStrictEqual(sent);
    expect(native_refusals(bridge.invoke.mock.calls[0]![0] as string, sent)).toEqual([]);
  });
});

describe('native table reader', () => {
  const table = (...rows: string[]) => ['constexpr CommandEntry kCommands[] = {', ...rows, '};'].join('\n');

  it('reads each row: name, mode, and arguments in order with their kinds', () => {
    const read = parse_native_table(
      table(
        '    command<handlers::zoom_window>("zoom_window", Async, {{"direction", Word, kInOutResetWords}}),',
        '    // a comment between rows',
        '    command<handlers::create_tab>("create_tab", Async, {{"url", OptionalText}, {"predecessorVisitId", OptionalU64}}),',
        '    command<handlers::drop_tab_into_window>("drop_tab_into_window", Async, {{"index", Index}}, handlers::pending_drag_on_arrival),',
        '    command<handlers::get_tabs>("get_tabs", Sync, {}),',
      ),
    );
    expect(Object.fromEntries(read)).toEqual({
      zoom_window: { mode: 'Async', args: [{ key: 'direction', kind: 'Word', optional: false }] },
      create_tab: {
        mode: 'Async',
        args: [
          { key: 'url', kind: 'OptionalText', optional: true },
          { key: 'predecessorVisitId', kind: 'OptionalU64', optional: true },
        ],
      },
      drop_tab_into_window: { mode: 'Async', args: [{ key: 'index', kind: 'Index', optional: false }] },
      get_tabs: { mode: 'Sync', args: [] },
    });
  });

  // A row it cannot read whole must stop it: a skipped row or argument would pass unchecked.
  it.each([
    ['a row over two lines', table('    command<handlers::drop_tab_into_window>("drop_tab_into_window", Async, {{"index", Index}},', '                                            handlers::pending_drag_on_arrival),'), /not a command row/],
    ['a key that is not written out', table('    command<handlers::close_tab>("close_tab", Async, {{kTabId, Text}}),'), /not an argument list/],
    ['a name twice', table('    command<handlers::get_tabs>("get_tabs", Sync, {}),', '    command<handlers::get_tabs>("get_tabs", Sync, {}),'), /two rows for get_tabs/],
    ['no table', 'constexpr int kOther = 1;', /no line/],
    ['no end', table('    command<handlers::get_tabs>("get_tabs", Sync, {}),').replace('};', ''), /no end/],
  ])('refuses %s', (_case, source, refusal) => {
    expect(() => parse_native_table(source)).toThrow(refusal);
  });
});
