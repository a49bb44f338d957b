// Every browser action, by name: what a key in the chrome, the "shortcut" event from a page, and
// the side-panel menu ask of this window. An action that needs an active tab does nothing without
// one; command failures go to the console and change nothing.
import * as bridge from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { SettingsView, TabView } from '../bridge/native_types';
import { cycle_tab, jump_tab_target } from './shortcut_keys';

export const NEW_TAB_ADDRESS = 'quorvane//newtab';

/** What an action reads and changes of the browser shell. */
export interface BrowserActionContext {
  tabs: readonly TabView[];
  active_tab: TabView | null;
  find_open: boolean;
  show_bookmarks_bar: boolean;
  open_find(): void;
  close_find(): void;
  /** Whether the key that asked for the action was pressed in the page rather than in the chrome. */
  keys_in_page: boolean;
  toggle_tab_search(from_page: boolean): void;
  begin_address_edit(): void;
  /** Opens a New Tab page tab; what the user types next goes to it. */
  open_new_tab(): void;
  /**
   * Closes the tab `open_new_tab` is opening if this window does not show it as active yet (the
   * tab "close-tab" means); answers whether there was one.
   */
  close_opening_tab(): boolean;
  raise_zoom_counter(): void;
  open_route(route: string): void;
  toggle_page_bookmark(): void;
  apply_settings(settings: SettingsView): void;
}

const JUMP_TAB = /^jump-tab-([1-9])$/;

function with_active_tab(context: BrowserActionContext, command: (tab_id: string) => Promise<unknown>, name: string) {
  const tab = context.active_tab;
  if (tab) command(tab.id).catch(log_failure(`${name} failed:`));
}

function activate_other(context: BrowserActionContext, tab: TabView | null): void {
  if (tab && tab.id !== context.active_tab?.id) bridge.activate_tab(tab.id).catch(log_failure('activate_tab failed:'));
}

// The counter is raised once the window has zoomed, so that a reader of the level sees the new one.
function zoom(context: BrowserActionContext, direction: bridge.ZoomDirection): void {
  bridge.zoom_window(direction).then(() => context.raise_zoom_counter(), log_failure('zoom_window failed:'));
}

/** Performs the action `name` for this window; an unknown name does nothing. */
export function run_browser_action(name: string, context: BrowserActionContext): void {
  const jump = JUMP_TAB.exec(name);
  if (jump) {
    const tab = jump_tab_target(context.tabs, Number(jump[1]));
    if (tab) bridge.activate_tab(tab.id).catch(log_failure('activate_tab failed:'));
    return;
  }
  switch (name) {
    case 'new-tab':
      return context.open_new_tab();
    case 'new-window':
      bridge.create_window().catch(log_failure('create_window failed:'));
      return;
    case 'new-private-window':
      bridge.create_private_window().catch(log_failure('create_private_window failed:'));
      return;
    case 'close-tab':
      if (context.close_opening_tab()) return;
      return with_active_tab(context, bridge.close_tab, 'close_tab');
    case 'reopen-tab':
      bridge.reopen_tab().catch(log_failure('reopen_tab failed:'));
      return;
    case 'reload':
      return with_active_tab(context, bridge.reload_tab, 'reload_tab');
    case 'stop':
      if (context.find_open) return context.close_find();
      return with_active_tab(context, bridge.stop_tab, 'stop_tab');
    case 'back':
      return with_active_tab(context, bridge.go_back, 'go_back');
    case 'forward':
      return with_active_tab(context, bridge.go_forward, 'go_forward');
    case 'home':
      return with_active_tab(context, bridge.go_home, 'go_home');
    case 'next-tab':
      return activate_other(context, cycle_tab(context.tabs, context.active_tab?.id ?? null, 1));
    case 'prev-tab':
      return activate_other(context, cycle_tab(context.tabs, context.active_tab?.id ?? null, -1));
    case 'focus-address':
      return context.begin_address_edit();
    case 'zoom-in':
      return zoom(context, 'in');
    case 'zoom-out':
      return zoom(context, 'out');
    case 'zoom-reset':
      return zoom(context, 'reset');
    case 'toggle-fullscreen':
      bridge.toggle_fullscreen().catch(log_failure('toggle_fullscreen failed:'));
      return;
    case 'show-history':
      return context.open_route('history');
    case 'show-downloads':
      return context.open_route('downloads');
    case 'show-settings':
      return context.open_route('settings');
    case 'bookmark-page':
      return context.toggle_page_bookmark();
    case 'toggle-bookmarks-bar':
      bridge
        .set_show_bookmarks_bar(!context.show_bookmarks_bar)
        .then(context.apply_settings, log_failure('set_show_bookmarks_bar failed:'));
      return;
    case 'print':
      return with_active_tab(context, bridge.print_tab, 'print_tab');
    case 'save-page':
      bridge.save_page().catch(log_failure('save page:'));
      return;
    case 'view-source':
      bridge.view_source().catch(log_failure('view source:'));
      return;
    case 'devtools':
      return with_active_tab(context, bridge.toggle_devtools, 'toggle_devtools');
    case 'find':
      return context.open_find();
    case 'tab-search':
      return context.toggle_tab_search(context.keys_in_page);
    default:
      return;
  }
}
