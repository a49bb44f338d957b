// The auto-hidden chrome: with the behaviour "autoHide" the tab bar and toolbar fold away to a
// thin reveal strip unless something needs them.
import type { ChromeBehaviour, Download } from '../bridge/native_types';

/** What can hold an auto-hidden chrome open. */
export interface ChromeHolds {
  pointer_over_chrome: boolean;
  address_editing: boolean;
  suggestions_open: boolean;
  find_open: boolean;
  active_tab_is_pdf: boolean;
  prompts_pending: boolean;
  /** Every listed download, dismissed chips included. */
  downloads: readonly Pick<Download, 'state'>[];
  tab_search_open: boolean;
}

export function chrome_is_held(holds: ChromeHolds): boolean {
  return (
    holds.pointer_over_chrome ||
    holds.address_editing ||
    holds.suggestions_open ||
    holds.find_open ||
    holds.active_tab_is_pdf ||
    holds.prompts_pending ||
    holds.tab_search_open ||
    holds.downloads.some((download) => download.state === 'running' || download.state === 'paused')
  );
}

/** Whether the chrome's track is folded away: only in auto-hide mode, and only while nothing holds it. */
export function chrome_is_collapsed(behaviour: ChromeBehaviour, holds: ChromeHolds): boolean {
  return behaviour === 'autoHide' && !chrome_is_held(holds);
}
