import { useCallback, useRef, useState } from 'react';
import { run_browser_action, NEW_TAB_ADDRESS, type BrowserActionContext } from '../actions/browser_actions';
import { use_account_status } from '../account/use_account_status';
import { use_whats_new_state } from '../account/use_whats_new_state';
import { internal_address } from '../address/internal_address';
import { permission_summary } from '../address/site_permission_summary';
import { use_address_edit } from '../address/use_address_edit';
import { create_tab, set_find_height } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import { window_label } from '../bridge/platform';
import { class_names } from '../components/class_names';
import { chrome_is_collapsed } from '../layout/auto_hide';
import { PdfBar } from '../pdf/PdfBar';
import { PermissionPrompt } from '../permissions/PermissionPrompt';
import { route_title } from '../suggestions/route_title';
import { TabStrip } from '../tabs/TabStrip';
import { use_tab_drag } from '../tabs/use_tab_drag';
import { brand_mark_for_theme } from '../theme/brand_mark';
import { theme_is_forced } from '../theme/theme_store';
import { use_effective_theme } from '../theme/use_effective_theme';
import { AddressArea } from '../toolbar/AddressArea';
import { DownloadShelf } from '../downloads/DownloadChips';
import { Toolbar } from '../toolbar/Toolbar';
import { TrafficLights } from '../toolbar/TrafficLights';
import { WindowControls } from '../toolbar/WindowControls';
import { FindBar } from '../find/FindBar';
import { use_find_state } from '../find/use_find_state';
import { BookmarkBar } from '../bookmarks/BookmarkBar';
import type { FindState } from '../bridge/native_types';
import { ContentStage } from './ContentStage';
import { CrashBanner } from './CrashBanner';
import { open_popup } from './open_popup';
import { use_page_bookmark } from './page_bookmark';
import { ShellTabSearch } from './ShellTabSearch';
import { use_browser_keys } from './use_browser_keys';
import { use_chrome_height_report } from './use_chrome_height_report';
import { use_crash_notice } from './use_crash_notice';
import { use_first_paint_mark } from './use_first_paint_mark';
import { use_permissions } from './use_permissions';
import { use_profile_data } from './use_profile_data';
import { use_ready_handshake } from './use_ready_handshake';
import { use_side_panel } from './use_side_panel';
import { use_tab_search } from './use_tab_search';
import { use_initial_tabs, use_tab_list } from './use_tab_list';
import { use_window_events } from './use_window_events';
import { use_window_info } from './use_window_info';
import { on_window_drag_press, on_window_drag_release } from './window_drag';

/**
 * The browser view of every window but "setup". The native side owns the tabs: the view sends
 * commands and redraws from their answers and from "tabs-changed". Its mount reads run in a fixed
 * order (the hooks' effects run in the order they are called below).
 */
export function BrowserShell() {
  // 1. Account status and the what's-new state.
  const account = use_account_status();
  const whats_new = use_whats_new_state();
  // 2. The window's facts (a private window forces the dark theme).
  const { info, failed: info_failed } = use_window_info();
  const theme = use_effective_theme();
  // 3 and 4. The tab list, read by the ready handshake and replaced by every "tabs-changed".
  const { tabs, active_id, apply_list } = use_tab_list();
  const active_tab = tabs.find((tab) => tab.id === active_id) ?? null;
  const active_url = active_tab?.url ?? '';

  const region = useRef<HTMLDivElement>(null);
  const [focused, set_focused] = useState(true);
  const [pointer_over_chrome, set_pointer_over_chrome] = useState(false);
  const [crash_dismissed, set_crash_dismissed] = useState(false);
  const tab_search = use_tab_search();
  const [zoom_counter, set_zoom_counter] = useState(0);
  const { drag, update: update_drag } = use_tab_drag();
  const edit = use_address_edit(active_tab?.id ?? null, active_url);
  const find = use_find_state(active_id);
  const report_find_height = useCallback((height: number) => {
    set_find_height(height).catch(log_failure('set_find_height failed:'));
  }, []);
  use_initial_tabs(apply_list);

  const open_route = useCallback((route: string) => {
    create_tab(internal_address(route)).catch(log_failure('create_tab failed:'));
  }, []);

  // Typing right after Ctrl+T or a click on "+" goes to the address bar, for the new tab.
  const open_new_tab = () => {
    const opened = create_tab(NEW_TAB_ADDRESS).then(
      (tab) => tab?.id ?? null,
      (failure: unknown) => {
        log_failure('create_tab failed:')(failure);
        return null;
      },
    );
    edit.begin_new_tab_edit(opened);
  };

  use_window_events({
    on_tabs_changed: apply_list,
    on_popup_requested: (payload) => open_popup(payload, active_tab?.url || null),
    // A page's shortcut: the key was pressed in the page.
    on_shortcut: (payload) => {
      if (typeof payload === 'string') run_action.current(payload, true);
    },
    on_find_changed: (payload) => {
      if (payload && typeof payload === 'object') find.set_state(payload as FindState);
    },
    on_permissions_changed: () => permissions.raise(),
    on_focus_changed: set_focused,
  });

  // 5. Chrome height at once, then the ready handshake.
  use_chrome_height_report(region);
  use_ready_handshake(apply_list);
  // 6. Bookmarks, downloads and settings with their announcement events.
  const profile = use_profile_data();
  // 7. How the previous run ended.
  const crash_notice = use_crash_notice();
  // 8. The key map.
  use_browser_keys((name) => run_action.current(name));
  // 9. Permission prompts and the active tab's site permissions.
  const permissions = use_permissions(active_id, active_url);

  const { is_web_page, bookmark, toggle: toggle_page_bookmark } = use_page_bookmark(active_tab, profile.bookmarks, profile.bookmarks_read, profile.read_bookmarks);
  const settings = profile.settings;
  const engine_label = settings?.searchEngines.find((engine) => engine.value === settings.searchEngine)?.label ?? '';
  const suggestion_lists = { history: edit.history, bookmarks: profile.bookmarks, tabs, engine_label, route_title };
  const [suggestions_open, set_suggestions_open] = useState(false);
  const [suggestion_dock, set_suggestion_dock] = useState<HTMLDivElement | null>(null);
  const modifier_text = platform_of(info) === 'macos' ? '⌘' : 'Alt';
  const new_tab_modifier = useCallback(
    (event: { altKey: boolean; metaKey: boolean }) => (platform_of(info) === 'macos' ? event.metaKey : event.altKey),
    [info],
  );

  const action_context: BrowserActionContext = {
    tabs,
    active_tab,
    find_open: find.open,
    show_bookmarks_bar: settings?.showBookmarksBar ?? false,
    open_find: find.open_find,
    close_find: find.close_find,
    keys_in_page: false,
    toggle_tab_search: tab_search.toggle,
    begin_address_edit: edit.begin_address_edit,
    open_new_tab,
    close_opening_tab: edit.close_new_tab,
    raise_zoom_counter: () => set_zoom_counter((value) => value + 1),
    open_route,
    toggle_page_bookmark: () => toggle_page_bookmark(),
    apply_settings: profile.set_settings,
  };
  const run_action = useRef((name: string, keys_in_page = false) => run_browser_action(name, { ...action_context, keys_in_page }));
  run_action.current = (name: string, keys_in_page = false) => run_browser_action(name, { ...action_context, keys_in_page });

  use_first_paint_mark();

  const behaviour = settings?.chromeBehaviour ?? 'always';
  const auto_hide = behaviour === 'autoHide';
  const collapsed = chrome_is_collapsed(behaviour, {
    pointer_over_chrome,
    address_editing: edit.editing,
    suggestions_open,
    find_open: find.open,
    active_tab_is_pdf: active_tab?.pdf === true,
    prompts_pending: permissions.prompts.length > 0,
    downloads: profile.downloads,
    tab_search_open: tab_search.open,
  });
  const platform = info?.platform ?? null;
  const minimal = info?.chrome === 'minimal';
  const is_private = info?.isPrivate === true;

  const side_panel = use_side_panel({
    account,
    whats_new_unseen: whats_new.unseen,
    permissions,
    active_tab,
    open_route,
    run_action: (name) => run_action.current(name),
  });

  return (
    <main className={class_names('browser-shell', is_private && 'is-private', suggestions_open && 'is-omnibar-open')}>
      <div ref={region} className={class_names('chrome-region', auto_hide && 'is-autohide')}
        onMouseDown={(event) => on_window_drag_press(event.nativeEvent, platform)}
        onMouseUp={(event) => {
          if (platform === 'macos') on_window_drag_release(event.nativeEvent);
        }}
        onMouseEnter={() => set_pointer_over_chrome(true)} onMouseLeave={() => set_pointer_over_chrome(false)}>
        {auto_hide ? <div className="chrome-reveal" aria-hidden="true" /> : null}
        <div className={class_names('chrome-track', collapsed && 'is-collapsed')}>
          <div className={class_names('chrome', suggestions_open && 'is-omnibar-open')}>
            <header className={class_names('tabbar', platform === 'macos' && 'has-traffic-lights')}>
              {platform === 'macos' ? <TrafficLights focused={focused} /> : null}
              <span className="tabbar-brand">
                <img className="tabbar-brand-mark" src={brand_mark_for_theme(theme)} alt="" width={20} height={20}
                  draggable={false} />
              </span>
              {is_private ? (
                <span className="tabbar-private" title="Private browsing - nothing is kept">Private</span>
              ) : null}
              {minimal ? (
                <div className="tabbar-drag" />
              ) : (
                <TabStrip tabs={tabs} active_id={active_id} window_label={window_label()} drag={drag}
                  update_drag={update_drag} on_new_tab={open_new_tab} />
              )}
              {/* A window without system decorations needs its buttons even when its facts never come. */}
              {(info && platform !== 'macos') || info_failed ? <WindowControls /> : null}
            </header>
            <Toolbar active_tab={active_tab} account={account} theme={theme} theme_forced={theme_is_forced()}
              side_panel_open={side_panel.open} on_toggle_side_panel={side_panel.toggle}
              open_route={open_route}
              download_shelf={<DownloadShelf downloads={profile.downloads} open_route={open_route} />}
              address_bar={
                <AddressArea active_tab={active_tab} edit={edit} lists={suggestion_lists} is_web_page={is_web_page}
                  is_bookmarked={bookmark !== undefined} folders={profile.folders}
                  permissions={permission_summary(permissions.site.records)} on_toggle_bookmark={toggle_page_bookmark}
                  panel_dock={suggestion_dock} modifier_text={modifier_text} new_tab_modifier={new_tab_modifier}
                  on_open_change={set_suggestions_open} />
              } />
            <BookmarkBar open={settings?.showBookmarksBar ?? false} bookmarks={profile.bookmarks} folders={profile.folders}
              onOpen={(url) => edit.open_address(url)} onManage={() => open_route('bookmarks')} />
            <CrashBanner open={crash_notice && !crash_dismissed} onDismiss={() => set_crash_dismissed(true)}
              onOpenHistory={() => open_route('history')} />
            {/* The address bar draws its suggestion panel here. */}
            <div className="omnibar-dock" ref={set_suggestion_dock} />
            <ShellTabSearch search={tab_search} active_tab={active_tab} />
            <PermissionPrompt prompts={permissions.prompts} on_answer={permissions.answer} />
            {active_tab?.pdf ? <PdfBar key={active_tab.id} tab_id={active_tab.id} name={active_tab.title} zoom_counter={zoom_counter} /> : null}
          </div>
        </div>
      </div>
      <ContentStage active_tab={active_tab} side_panel={side_panel} navigate={(text) => edit.open_address(text)}
        open_route={open_route} />
      <FindBar open={find.open} query={find.query} result={find.state} focusToken={find.focus_token}
        onQueryChange={find.set_query} onNext={find.next} onPrevious={find.previous} onClose={find.close_find}
        onHeightChange={report_find_height} />
    </main>
  );
}

function platform_of(info: { platform: string } | null): string | null {
  return info?.platform ?? null;
}
