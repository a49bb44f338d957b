import { AppWindow, Download, EyeOff, Info, Palette, RectangleEllipsis, Scale, Search, ShieldCheck, UserRound, type LucideIcon } from 'lucide-react';
import type { ThemePreference } from '../theme/theme_store';

export interface SettingsSection {
  id: string;
  label: string;
  icon: LucideIcon;
}

/** The page's sections in page order; each one's element has the id "settings-" + its id. */
export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { id: 'appearance', label: 'Appearance', icon: Palette },
  { id: 'browsing', label: 'Browsing', icon: Search },
  { id: 'performance', label: 'Performance', icon: Scale },
  { id: 'autofill', label: 'Autofill', icon: RectangleEllipsis },
  { id: 'downloads', label: 'Downloads', icon: Download },
  { id: 'pages', label: 'Browser pages', icon: AppWindow },
  { id: 'permissions', label: 'Site permissions', icon: ShieldCheck },
  { id: 'privacy', label: 'Privacy', icon: EyeOff },
  { id: 'account', label: 'Mirravel ID', icon: UserRound },
  { id: 'about', label: 'About', icon: Info },
];

export const THEME_CHOICES: readonly { value: ThemePreference; label: string }[] = [
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
  { value: 'system', label: 'System' },
];

/** Default zoom levels in percent; each option's value is the factor (percent / 100). */
export const ZOOM_CHOICES: readonly number[] = [50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200];

export function zoom_choice(percent: number): { value: string; label: string } {
  return { value: String(percent / 100), label: `${percent}%` };
}

/** What the homepage field sends when committed: its trimmed text, or null for none. */
export function homepage_to_send(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

/** The first section, in page order, among `visible` ids; null when none is visible. */
export function first_visible_section(visible: ReadonlySet<string>): string | null {
  return SETTINGS_SECTIONS.find((section) => visible.has(section.id))?.id ?? null;
}

export function plural(count: number, word: string): string {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}
