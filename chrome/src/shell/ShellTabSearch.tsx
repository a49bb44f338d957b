import { create_tab, focus_page, focus_tab } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { TabView } from '../bridge/native_types';
import { window_label } from '../bridge/platform';
import { TabSearch } from '../tab_search/TabSearch';
import type { TabSearchControl } from './use_tab_search';

/** The tab search over the window: choosing an open tab focuses it, a closed one opens again. */
export function ShellTabSearch({ search, active_tab }: { search: TabSearchControl; active_tab: TabView | null }) {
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
}
