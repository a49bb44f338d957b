import { memo } from 'react';
import { create_tab, focus_page, focus_tab } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { TabView } from '../bridge/native_types';
import { window_label } from '../bridge/platform';
import { TabSearch } from '../tab_search/TabSearch';
import type { TabSearchControl } from './use_tab_search';

interface ShellTabSearchProps {
  search: TabSearchControl;
  active_tab: TabView | null;
}

/**
 * The tab search over the window: choosing an open tab focuses it, a closed one opens again. Drawn
 * again only when the search's state or the active tab changes (its `close` only sets that state,
 * so an older one does as well), not at every key typed in the address bar.
 */
export const ShellTabSearch = memo(function ShellTabSearch({ search, active_tab }: ShellTabSearchProps) {
  return (
    <TabSearch open={search.open} open_tabs={search.tabs} closed_tabs={search.closed}
      window_label={window_label()} on_close={search.close} opened_from_page={search.from_page}
      on_focus_page={() => {
        if (active_tab) focus_page(active_tab.id).catch(log_failure('focus_page failed:'));
      }}
      on_choose_open={(tab) => {
        search.close();
        focus_tab(tab.id).catch(log_failure('focus_tab failed:'));
      }}
      on_reopen_closed={(closed) => {
        search.close();
        create_tab(closed.url).catch(log_failure('create_tab failed:'));
      }} />
  );
}, same_search);

function same_search(before: ShellTabSearchProps, after: ShellTabSearchProps): boolean {
  const [was, now] = [before.search, after.search];
  return before.active_tab === after.active_tab && was.open === now.open && was.from_page === now.from_page &&
    was.tabs === now.tabs && was.closed === now.closed;
}
