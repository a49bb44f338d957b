import { useCallback, useEffect, useState } from 'react';
import { find_close, find_next, find_open, find_previous, find_search, find_status } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { FindState } from '../bridge/native_types';

export const FIND_SEARCH_DELAY_MS = 120;

/**
 * Find in page, as the shell keeps it: open or closed, the query, a focus token the bar watches,
 * and the native find state. While open, the query is searched 120 ms after the bar opened or the
 * query last changed, and the state is read again whenever the active tab changes.
 */
export function use_find_state(active_id: string | null) {
  const [open, set_open] = useState(false);
  const [query, set_query] = useState('');
  const [focus_token, set_focus_token] = useState(0);
  const [state, set_state] = useState<FindState | null>(null);

  const keep = useCallback((answer: FindState) => set_state(answer), []);

  const open_find = useCallback(() => {
    set_open(true);
    set_focus_token((token) => token + 1);
    find_open(query).catch(log_failure('find_open failed:'));
  }, [query]);

  const close_find = useCallback(() => {
    set_open(false);
    find_close().then(keep, log_failure('find_close failed:'));
  }, [keep]);

  const next = useCallback(() => void find_next().then(keep, log_failure('find_next failed:')), [keep]);
  const previous = useCallback(() => void find_previous().then(keep, log_failure('find_previous failed:')), [keep]);

  useEffect(() => {
    if (!open) return;
    const timer = window.setTimeout(() => {
      find_search(query, false).then(keep, log_failure('find_search failed:'));
    }, FIND_SEARCH_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [open, query, keep]);

  useEffect(() => {
    if (!open) return;
    find_status().then(keep, log_failure('find_status failed:'));
  }, [open, active_id, keep]);

  return { open, query, set_query, focus_token, state, set_state, open_find, close_find, next, previous };
}
