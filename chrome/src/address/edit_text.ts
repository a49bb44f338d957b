import { useSyncExternalStore } from 'react';

/**
 * The address field's text while it is edited, kept outside the browser shell's state: a typed key
 * redraws only what reads the text (the field, its ghost and the suggestions), never the rest of
 * the window's chrome.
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

/** The field's text while `editing`; `shown` (the active tab's address) otherwise. */
export function use_edit_text(source: EditText, editing: boolean, shown: string): string {
  const typed = useSyncExternalStore(source.subscribe, source.get);
  return editing ? typed : shown;
}
