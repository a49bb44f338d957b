import { useCallback, useState } from 'react';
import {
  create_private_window,
  create_window,
  print_tab,
  reopen_tab,
  reset_site_permissions,
  set_panel_width,
  set_site_permission,
} from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { AccountStatus, TabView } from '../bridge/native_types';
import { side_panel_sections } from '../side_panel/side_panel_sections';
import type { use_permissions } from './use_permissions';

interface SidePanelFacts {
  account: AccountStatus | null;
  whats_new_unseen: boolean;
  permissions: ReturnType<typeof use_permissions>;
  active_tab: TabView | null;
  open_route: (route: string) => void;
  run_action: (name: string) => void;
}

/** The side panel: open or closed, its width reported to the native side, and what it lists. */
export function use_side_panel({ account, whats_new_unseen, permissions, active_tab, open_route, run_action }: SidePanelFacts) {
  const [open, set_open] = useState(false);
  const toggle = useCallback(() => set_open((was_open) => !was_open), []);
  const report_width = useCallback((width: number) => {
    set_panel_width(width).catch(log_failure('set_panel_width failed:'));
  }, []);
  const { set_site_records } = permissions;
  const sections = side_panel_sections({
    account,
    whats_new_unseen,
    site: permissions.site,
    active_tab,
    open_route,
    run_action,
    set_permission: (origin, kind, state) => {
      set_site_permission(origin, kind, state)
        .then((records) => set_site_records(origin, records), log_failure('set_site_permission failed:'));
    },
    reset_permissions: (origin) => {
      reset_site_permissions(origin).then((records) => set_site_records(origin, records), log_failure('reset_site_permissions failed:'));
    },
    new_window: () => create_window().catch(log_failure('create_window failed:')),
    new_private_window: () => create_private_window().catch(log_failure('create_private_window failed:')),
    reopen_tab: () => reopen_tab().catch(log_failure('reopen_tab failed:')),
    print: (tab_id) => print_tab(tab_id).catch(log_failure('print_tab failed:')),
  });
  return { open, toggle, close: () => set_open(false), report_width, sections };
}
