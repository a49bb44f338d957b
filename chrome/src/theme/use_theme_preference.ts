import { useSyncExternalStore } from 'react';
import { subscribe_theme, theme_preference, type ThemePreference } from './theme_store';

/** The document's theme preference, redrawing the caller on every change. */
export function use_theme_preference(): ThemePreference {
  return useSyncExternalStore(subscribe_theme, theme_preference);
}
