import { Bookmark, Layers, Search, type LucideIcon } from 'lucide-react';
import type { ThemePreference } from '../theme/theme_store';

export type SetupStep = 'welcome' | 'tour' | 'essentials' | 'ready';

export const SETUP_STEPS: readonly SetupStep[] = ['welcome', 'tour', 'essentials', 'ready'];

export interface TourCard {
  icon: LucideIcon;
  eyebrow: string;
  title: string;
  body: string;
  hint: string;
}

export const TOUR: readonly TourCard[] = [
  {
    icon: Layers,
    eyebrow: '01 / TABS',
    title: 'Keep each task in reach.',
    body: 'Open a tab with the + button, drag tabs to reorder them, and double-click empty chrome to maximize or restore the window.',
    hint: 'Command+T (Mac) · Ctrl+T (Windows/Linux)',
  },
  {
    icon: Search,
    eyebrow: '02 / THE OMNIBOX',
    title: 'Search or go anywhere.',
    body: 'Type a website or a question into the address bar. Quorvane recognizes URLs and sends ordinary text to your chosen search engine.',
    hint: 'Command+L (Mac) · Ctrl+L (Windows/Linux)',
  },
  {
    icon: Bookmark,
    eyebrow: '03 / YOUR TOOLBAR',
    title: 'Save the useful things.',
    body: 'Select the star to bookmark a page. Open the side panel for bookmarks, history, downloads, and recently closed tabs.',
    hint: 'Command+D (Mac) · Ctrl+D (Windows/Linux)',
  },
];

export const APPEARANCE_CHOICES: readonly { value: ThemePreference; label: string }[] = [
  { value: 'system', label: 'System' },
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];

/** A failure as the view shows it: an error object's own message, else `fallback`. */
export function failure_message(failure: unknown, fallback: string): string {
  return failure instanceof Error ? failure.message : fallback;
}

/**
 * An import's failure as the view shows it: the native side's sentence (which names the files an
 * import reads) after "Could not import: ", as the Bookmarks page shows it.
 */
export function import_failure_message(failure: unknown): string {
  const text = typeof failure === 'string' ? failure : failure instanceof Error ? failure.message : '';
  return text ? `Could not import: ${text}` : 'Could not import bookmarks.';
}

export function import_message(added: number): string {
  return added === 1 ? '1 bookmark added.' : `${added} bookmarks added.`;
}
