import { useCallback, useEffect, useRef, useState } from 'react';
import { listen_event } from '../bridge/platform';
import { newest_answers } from '../bridge/newest_answers';

export interface CommandList<Item> {
  /** The last successful answer, replaced whole by each new one. */
  items: Item[];
  /** From the start of a read until its answer or failure, re-reads included. */
  loading: boolean;
  /** The failure text of the last read; cleared by the next successful read. */
  error: string | null;
  reload(): Promise<void>;
}

/** A failure as text: the native error text as it arrived. */
export function failure_text(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

/**
 * A list read by one command: read when the component mounts, and again on each arrival of
 * `event` (its payload ignored) while the component is mounted. A failed read keeps the items.
 */
export function use_command_list<Item>(read: () => Promise<Item[]>, event?: string): CommandList<Item> {
  const [items, set_items] = useState<Item[]>([]);
  const [loading, set_loading] = useState(true);
  const [error, set_error] = useState<string | null>(null);
  const read_ref = useRef(read);
  read_ref.current = read;
  const reads = useRef(newest_answers());

  const reload = useCallback(async () => {
    const read = reads.current.start();
    set_loading(true);
    try {
      const answer = await read_ref.current();
      if (!read.current()) return;
      set_items(Array.isArray(answer) ? answer : []);
      set_error(null);
    } catch (failure) {
      if (read.current()) set_error(failure_text(failure));
    } finally {
      if (read.last()) set_loading(false);
    }
  }, []);

  useEffect(() => {
    void reload();
    if (event === undefined) return;
    const remove = listen_event(event, () => void reload());
    return () => {
      try {
        remove();
      } catch {
        // A listener that cannot be removed any more is gone with its document.
      }
    };
  }, [event, reload]);

  return { items, loading, error, reload };
}
