// The rows of the tab search panel: every open tab of every window and, once something is typed, the
// recently closed tabs, ranked by where the query appears.
import { display_address_text } from '../address/address_input';
import type { ClosedTab, OpenTabEntry } from '../bridge/native_types';

/** How many rows the panel shows; the rest are counted in its overflow line. */
export const TAB_SEARCH_ROW_LIMIT = 8;

export type TabSearchRow =
  | { kind: 'open'; key: string; tab: OpenTabEntry; title: string; url: string; address: string; score: number }
  | { kind: 'closed'; key: string; closed: ClosedTab; title: string; url: string; address: string; score: number };

/**
 * 1 for an empty query; minus infinity when the query (already trimmed and lower-cased) is in neither
 * text; else 100 minus its position in the title, plus 40 minus its position in the address, for the
 * texts that hold it.
 */
export function tab_search_score(title: string, url: string, query: string): number {
  if (query === '') return 1;
  const in_title = title.toLowerCase().indexOf(query);
  const in_url = url.toLowerCase().indexOf(query);
  if (in_title === -1 && in_url === -1) return Number.NEGATIVE_INFINITY;
  return (in_title === -1 ? 0 : 100 - in_title) + (in_url === -1 ? 0 : 40 - in_url);
}

/**
 * The rows for `query`, best first (equal scores by title). This window's tabs gain 4 and closed tabs
 * lose 3; without a query only open tabs are listed.
 */
export function tab_search_rows(
  query: string,
  open_tabs: readonly OpenTabEntry[],
  closed_tabs: readonly ClosedTab[],
  window_label: string,
): TabSearchRow[] {
  const needle = query.trim().toLowerCase();
  const rows: TabSearchRow[] = open_tabs.map((tab) => {
    const title = tab.title === '' ? tab.url : tab.title;
    const bonus = tab.window === window_label ? 4 : 0;
    return {
      kind: 'open',
      key: `open:${tab.id}`,
      tab,
      title,
      url: tab.url,
      address: display_address_text(tab.url),
      score: tab_search_score(title, tab.url, needle) + bonus,
    };
  });
  if (needle !== '') {
    closed_tabs.forEach((closed, position) => {
      const title = closed.title === '' ? closed.url : closed.title;
      rows.push({
        kind: 'closed',
        key: `closed:${closed.url}:${closed.closed_at}:${position}`,
        closed,
        title,
        url: closed.url,
        address: display_address_text(closed.url),
        score: tab_search_score(title, closed.url, needle) - 3,
      });
    });
  }
  return rows
    .filter((row) => row.score > Number.NEGATIVE_INFINITY)
    .sort((a, b) => b.score - a.score || a.title.localeCompare(b.title));
}

/** "No matches", "1 tab", "12 tabs": all rows, not only those shown. */
export function tab_search_count_text(count: number): string {
  if (count === 0) return 'No matches';
  return `${count} ${count === 1 ? 'tab' : 'tabs'}`;
}

/** "3 more matches not shown", "1 more match not shown". */
export function tab_search_overflow_text(hidden: number): string {
  return `${hidden} more ${hidden === 1 ? 'match' : 'matches'} not shown`;
}

/** What the window column says about a row. */
export function tab_search_window_text(row: TabSearchRow, window_label: string): string {
  if (row.kind === 'closed') return 'Closed';
  if (row.tab.window === window_label) return 'This window';
  if (row.tab.windowIsPrivate) return 'Private window';
  return `Window ${row.tab.windowIndex + 1}`;
}
