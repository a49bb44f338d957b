import { useState } from 'react';
import { get_closed_tabs, get_open_tabs } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { ClosedTab, OpenTabEntry } from '../bridge/native_types';

interface TabSearchState {
  open: boolean;
  /** Opened by a key pressed in the page, which gets the focus back when it closes. */
  from_page: boolean;
  tabs: OpenTabEntry[];
  closed: ClosedTab[];
}

/** The tab search: open or closed, and the open and closed tabs it lists, read each time it opens. */
export function use_tab_search() {
  const [state, set_state] = useState<TabSearchState>({ open: false, from_page: false, tabs: [], closed: [] });
  const close = () => set_state((previous) => ({ ...previous, open: false }));
  const toggle = (from_page: boolean) => {
    if (state.open) {
      close();
      return;
    }
    set_state((previous) => ({ ...previous, open: true, from_page }));
    get_open_tabs().then((list) => set_state((previous) => ({ ...previous, tabs: list })), log_failure('get_open_tabs failed:'));
    get_closed_tabs().then((list) => set_state((previous) => ({ ...previous, closed: list })), log_failure('get_closed_tabs failed:'));
  };
  return { ...state, toggle, close };
}

export type TabSearchControl = ReturnType<typeof use_tab_search>;
