import { useCallback, useEffect, useRef, useState } from 'react';
import { find_close, find_next, find_open, find_previous, find_search, find_status } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { FindState } from '../bridge/native_types';

export const FIND_SEARCH_DELAY_MS = 120;

/**
 * Find in page, as the shell keeps it: open or closed, the query, a focus token the bar watches,
 * and the native find state. While open, the query is searched 120 ms after the bar opened or the
 * query last changed, and the state is read again whenever the active tab changes.
 *
 * Answers are numbered as their commands are sent; an answer older than the one already shown is
 * dropped, so a slow search never replaces the count of a newer one.
 */
export function use_find_state(active_id: string | null) {
  const [open, set_open] = useState(false);
  const [query, set_query] = useState('');
  const [focus_token, set_focus_token] = useState(0);
  const [state, set_state] = useState<FindState | null>(null);
  const sent = useRef(0);
  const shown = useRef(0);

  const ask = useCallback((command: () => Promise<FindState>, failure: string) => {
    const number = ++sent.current;
    return command().then((answer) => {
      if (number < shown.current) return;
      shown.current = number;
      set_state(answer);
    }, log_failure(failure));
  }, []);

  const open_find = useCallback(() => {
    set_open(true);
    set_focus_token((token) => token + 1);
    find_open(query).catch(log_failure('find_open failed:'));
  }, [query]);

  const close_find = useCallback(() => {
    set_open(false);
    ask(find_close, 'find_close failed:');
  }, [ask]);

  // The search of the query typed last, while its delay runs.
  const pending_search = useRef<(() => Promise<void>) | null>(null);

  // A step asked for before the typed text was searched (Enter right after the last key) is sent once
  // that search has answered: otherwise it steps through the older text's matches and the search
  // then starts over.
  const step = useCallback((command: () => Promise<FindState>, failure: string) => {
    const searching = pending_search.current?.();
    if (searching) void searching.then(() => ask(command, failure));
    else void ask(command, failure);
  }, [ask]);
  const next = useCallback(() => step(find_next, 'find_next failed:'), [step]);
  const previous = useCallback(() => step(find_previous, 'find_previous failed:'), [step]);

  useEffect(() => {
    if (!open) return;
    const search = () => {
      window.clearTimeout(timer);
      pending_search.current = null;
      return ask(() => find_search(query, false), 'find_search failed:');
    };
    const timer = window.setTimeout(search, FIND_SEARCH_DELAY_MS);
    pending_search.current = search;
    return () => {
      window.clearTimeout(timer);
      if (pending_search.current === search) pending_search.current = null;
    };
  }, [open, query, ask]);

  useEffect(() => {
    if (!open) return;
    ask(find_status, 'find_status failed:');
  }, [open, active_id, ask]);

  return { open, query, set_query, focus_token, state, set_state, open_find, close_find, next, previous };
}
