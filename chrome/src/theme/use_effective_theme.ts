import { useSyncExternalStore } from 'react';
import { effective_theme, subscribe_theme, type Theme } from './theme_store';

/** The document's effective theme, redrawing the caller on every change. */
export function use_effective_theme(): Theme {
  return useSyncExternalStore(subscribe_theme, effective_theme);
}
