import { startTransition, useEffect, useState } from 'react';

/**
 * The address field's text while it is edited, kept outside the browser shell's state: a typed key
 * redraws only what follows from the text (the bar's icon, the completion and the suggestions), never
 * the rest of the window's chrome.
 */
export interface EditText {
  get(): string;
  /** `typed`: the text is the field's own after a key (or a paste); else it was set from elsewhere. */
  set(text: string, typed?: boolean): void;
  subscribe(listener: (typed: boolean) => void): () => void;
}

export function create_edit_text(): EditText {
  let text = '';
  const listeners = new Set<(typed: boolean) => void>();
  return {
    get: () => text,
    set(next, typed = false) {
      if (next === text) return;
      text = next;
      for (const listener of [...listeners]) listener(typed);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/**
 * How long typing must pause before what follows from the typed text is drawn for it. A person's keys
 * come further apart than that, each drawn after it; keys that come closer together (a fast burst, or
 * keys the engine hands over one after another once a busy machine lets it) share one drawing after
 * the last of them instead of each adding its own to the wait of the next.
 */
export const TYPING_PAUSE_MS = 30;

/**
 * The field's text while `editing`, for what follows from it (the bar's icon, the completion, the
 * suggestion rows); `shown` (the active tab's address) otherwise. A typed change is drawn once typing
 * pauses, a text set from elsewhere (the edit's start, a row taken) at once; both as a transition, after
 * the key that made it has been echoed and handled, and replaced unfinished by a newer key's, so none of
 * this work stands between a key and the next one.
 */
export function use_deferred_edit_text(source: EditText, editing: boolean, shown: string): string {
  const [typed, set_typed] = useState(source.get);
  useEffect(() => {
    let pause: ReturnType<typeof setTimeout> | undefined;
    const follow = () => {
      clearTimeout(pause);
      pause = undefined;
      startTransition(() => set_typed(source.get()));
    };
    follow();
    const unsubscribe = source.subscribe((typed_key) => {
      if (!typed_key) {
        follow();
        return;
      }
      clearTimeout(pause);
      pause = setTimeout(follow, TYPING_PAUSE_MS);
    });
    return () => {
      clearTimeout(pause);
      unsubscribe();
    };
  }, [source]);
  return editing ? typed : shown;
}
