import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { run_browser_action, type BrowserActionContext } from '../../src/actions/browser_actions';
import type { TabView } from '../../src/bridge/native_types';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

// Every intent a page can send as "shortcut" (all of the bridge's actions but the page menu's
// "context"), and what the chrome does with it: the command it calls with its arguments, or the
// part of the shell it opens.
const COMMANDS = [
  'create_window', 'create_private_window', 'close_tab', 'reopen_tab', 'reload_tab', 'stop_tab', 'go_back',
  'go_forward', 'zoom_window', 'toggle_fullscreen', 'save_page', 'view_source', 'print_tab', 'toggle_devtools',
  'activate_tab', 'set_show_bookmarks_bar',
];

function tab(id: string, active = false): TabView {
  return { id, active } as unknown as TabView;
}

function context(overrides: Partial<BrowserActionContext> = {}): BrowserActionContext {
  const tabs = [tab('tab-1'), tab('tab-2', true), tab('tab-3')];
  return {
    tabs,
    active_tab: tabs[1] ?? null,
    find_open: false,
    show_bookmarks_bar: true,
    open_find: vi.fn(),
    close_find: vi.fn(),
    keys_in_page: false,
    toggle_tab_search: vi.fn(),
    begin_address_edit: vi.fn(),
    open_new_tab: vi.fn(),
    close_opening_tab: vi.fn(() => false),
    raise_zoom_counter: vi.fn(),
    open_route: vi.fn(),
    toggle_page_bookmark: vi.fn(),
    apply_settings: vi.fn(),
    ...overrides,
  };
}

describe('the "shortcut" intents from a page', () => {
  let bridge: ReturnType<typeof install_fake_bridge>;
  beforeEach(() => {
    bridge = install_fake_bridge('main', Object.fromEntries(COMMANDS.map((name) => [name, null])));
  });
  afterEach(() => remove_fake_bridge());

  it.each([
    ['new-window', 'create_window', {}],
    ['new-private-window', 'create_private_window', {}],
    ['close-tab', 'close_tab', { tabId: 'tab-2' }],
    ['reopen-tab', 'reopen_tab', {}],
    ['reload', 'reload_tab', { tabId: 'tab-2' }],
    ['stop', 'stop_tab', { tabId: 'tab-2' }],
    ['back', 'go_back', { tabId: 'tab-2' }],
    ['forward', 'go_forward', { tabId: 'tab-2' }],
    ['zoom-in', 'zoom_window', { direction: 'in' }],
    ['zoom-out', 'zoom_window', { direction: 'out' }],
    ['zoom-reset', 'zoom_window', { direction: 'reset' }],
    ['toggle-fullscreen', 'toggle_fullscreen', {}],
    ['save-page', 'save_page', {}],
    ['view-source', 'view_source', {}],
    ['print', 'print_tab', { tabId: 'tab-2' }],
    ['devtools', 'toggle_devtools', { tabId: 'tab-2' }],
    ['next-tab', 'activate_tab', { tabId: 'tab-3' }],
    ['prev-tab', 'activate_tab', { tabId: 'tab-1' }],
    ['toggle-bookmarks-bar', 'set_show_bookmarks_bar', { show: false }],
  ])('%s calls %s', (action, command, args) => {
    run_browser_action(action, context());
    expect(bridge.invoke.mock.calls.map(([name, sent]) => [name, sent ?? {}])).toEqual([[command, args]]);
  });

  it.each([
    ['new-tab', 'open_new_tab'],
    ['find', 'open_find'],
    ['focus-address', 'begin_address_edit'],
    ['tab-search', 'toggle_tab_search'],
  ] as const)('%s opens what the chrome draws itself', (action, part) => {
    const shell = context();
    run_browser_action(action, shell);
    expect(shell[part]).toHaveBeenCalledTimes(1);
    expect(bridge.sent()).toEqual([]);
  });

  it('the tab search learns whether its key was pressed in the page', () => {
    for (const keys_in_page of [false, true]) {
      const shell = context({ keys_in_page });
      run_browser_action('tab-search', shell);
      expect(shell.toggle_tab_search).toHaveBeenCalledWith(keys_in_page);
    }
  });

  it('stop closes an open find bar instead of stopping the page, and the tab cycle wraps', () => {
    const shell = context({ find_open: true });
    run_browser_action('stop', shell);
    expect(shell.close_find).toHaveBeenCalledTimes(1);
    const tabs = [tab('tab-1'), tab('tab-2'), tab('tab-3', true)];
    run_browser_action('next-tab', context({ tabs, active_tab: tabs[2] ?? null }));
    run_browser_action('prev-tab', context({ tabs, active_tab: tabs[0] ?? null }));
    expect(bridge.invoke.mock.calls.map(([, sent]) => sent)).toEqual([{ tabId: 'tab-1' }, { tabId: 'tab-3' }]);
  });
});
