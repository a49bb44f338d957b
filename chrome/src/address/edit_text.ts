import { startTransition, useEffect, useState } from 'react';

/**
 * The address field's text while it is edited, kept outside the browser shell's state: a typed key
 * redraws only what follows from the text (the bar's icon, the completion and the suggestions), never
 * the rest of the window's chrome.
 */
export interface EditText {
  get(): string;
  set(text: string): void;
  subscribe(listener: () => void): () => void;
}

export function create_edit_text(): EditText {
  let text = '';
  const listeners = new Set<() => void>();
  return {
    get: () => text,
    set(next) {
      if (next === text) return;
      text = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/**
 * The field's text while `editing`, for what follows from it (the bar's icon, the completion, the
 * suggestion rows); `shown` (the active tab's address) otherwise. A change is drawn as a transition:
 * after the key that made it has been echoed and handled, and replaced unfinished by a newer key's,
 * so none of this work stands between a key and the next one.
 */
export function use_deferred_edit_text(source: EditText, editing: boolean, shown: string): string {
  const [typed, set_typed] = useState(source.get);
  useEffect(() => {
    const follow = () => startTransition(() => set_typed(source.get()));
    follow();
    return source.subscribe(follow);
  }, [source]);
  return editing ? typed : shown;
}
