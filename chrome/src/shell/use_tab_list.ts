import { useCallback, useEffect, useState } from 'react';
import { get_tabs } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { TabView } from '../bridge/native_types';

export interface TabList {
  tabs: TabView[];
  active_id: string | null;
}

/**
 * The window's tabs as the native side last sent them. Every list replaces the last one whole;
 * the active id comes from its active record, and a list without one keeps the previous id.
 */
export function next_tab_list(previous: TabList, list: unknown): TabList {
  if (!Array.isArray(list)) return previous;
  const tabs = list as TabView[];
  const active = tabs.find((tab) => tab.active);
  return { tabs, active_id: active ? active.id : previous.active_id };
}

export function use_tab_list() {
  const [state, set_state] = useState<TabList>({ tabs: [], active_id: null });
  const apply_list = useCallback((list: unknown) => set_state((previous) => next_tab_list(previous, list)), []);
  return { ...state, apply_list };
}

/** Reads the window's tabs once at mount. */
export function use_initial_tabs(apply_list: (list: unknown) => void): void {
  useEffect(() => {
    let live = true;
    get_tabs().then((list) => {
      if (live) apply_list(list);
    }, log_failure('get_tabs failed:'));
    return () => {
      live = false;
    };
  }, [apply_list]);
}
