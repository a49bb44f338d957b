import light_mark from '../../generated/brand/icon-64.png';
import dark_mark from '../../generated/brand/icon-64-dark.png';
import { effective_theme, type Theme } from './theme_store';

/** The 64-pixel product mark drawn for `theme` (by default the document's effective theme). */
export function brand_mark_for_theme(theme: Theme = effective_theme()): string {
  return theme === 'dark' ? dark_mark : light_mark;
}
