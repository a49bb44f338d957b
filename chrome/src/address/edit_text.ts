import { startTransition, useEffect, useState } from 'react';

/**
 * The address field's text while it is edited, kept outside the browser shell's state: a typed key
 * redraws only what follows from the text (the bar's icon, the completion and the suggestions), never
 * the rest of the window's chrome.
 */
export interface EditText {
  get(): string;
  /**
   * `typed`: the text is the field's own after a key (or a paste); else it was set from elsewhere.
   * `key_gap_ms`: for a key, the page's time when it was handled less the key event's time stamp.
   */
  set(text: string, typed?: boolean, key_gap_ms?: number): void;
  /** How much longer than the quickest key yet the key of the latest typed text took to be handled; 0 for other texts. */
  lateness(): number;
  subscribe(listener: (typed: boolean) => void): () => void;
}

/**
 * How much the quickest gap yet between a key's time stamp and its handling rises with each key. A
 * key event's time stamp may count from another clock than the page's (the display server's), so a
 * key's lateness is only read against the quickest key: the rise lets that reference follow the two
 * clocks should they drift apart.
 */
const QUICKEST_GAP_RISE_MS = 1;

export function create_edit_text(): EditText {
  let text = '';
  let late = 0;
  let quickest_gap = Number.POSITIVE_INFINITY;
  const listeners = new Set<(typed: boolean) => void>();
  return {
    get: () => text,
    set(next, typed = false, key_gap_ms) {
      if (key_gap_ms !== undefined) quickest_gap = Math.min(quickest_gap + QUICKEST_GAP_RISE_MS, key_gap_ms);
      if (next === text) return;
      text = next;
      late = typed && key_gap_ms !== undefined ? key_gap_ms - quickest_gap : 0;
      for (const listener of [...listeners]) listener(typed);
    },
    lateness: () => late,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/**
 * How long typing must pause before the keys typed since the last drawing are followed. A person's keys
 * come further apart than that and are each followed at once; of keys that come closer together (a fast
 * burst, or keys the engine hands over one after another once a busy machine lets it) the first is
 * followed at once and the rest together after the last of them, instead of each adding its own drawing
 * to the wait of the next.
 */
export const TYPING_PAUSE_MS = 30;

/**
 * The field's text while `editing`, for what follows from it (the bar's icon, the completion, the
 * suggestion rows); `shown` (the active tab's address) otherwise. A text set from elsewhere (the edit's
 * start, a row taken) and a key after a pause are followed at once, the keys during a pause once it
 * ends; each as a transition, after the key that made it has been echoed and handled, and replaced
 * unfinished by a newer key's, so none of this work stands between a key and the next one.
 */
export function use_deferred_edit_text(source: EditText, editing: boolean, shown: string): string {
  const [typed, set_typed] = useState(source.get);
  useEffect(() => {
    const follow = () => startTransition(() => set_typed(source.get()));
    // Running while the keys come closer together than the pause; `behind`: a key came meanwhile.
    let pause: ReturnType<typeof setTimeout> | undefined;
    let behind = false;
    const pause_ends = () => {
      pause = undefined;
      if (behind) follow();
      behind = false;
    };
    follow();
    const unsubscribe = source.subscribe((typed_key) => {
      clearTimeout(pause);
      if (!typed_key) {
        pause = undefined;
        behind = false;
        follow();
        return;
      }
      if (pause === undefined) follow();
      else behind = true;
      pause = setTimeout(pause_ends, TYPING_PAUSE_MS);
    });
    return () => {
      clearTimeout(pause);
      unsubscribe();
    };
  }, [source]);
  return editing ? typed : shown;
}
