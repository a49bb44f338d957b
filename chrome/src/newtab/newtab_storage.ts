// The New Tab page's choices, kept in the chrome's local storage (shared by every window).

export type NewTabLayout = 'focus' | 'dashboard' | 'quiet';

export const LAYOUT_KEY = 'quorvane-newtab-style';
export const WELCOME_KEY = 'quorvane-newtab-welcome';
export const RECENTS_KEY = 'quorvane-newtab-recents';
export const BROWSER_PAGES_KEY = 'quorvane-newtab-browser-pages';

export const LAYOUTS: readonly { value: NewTabLayout; label: string }[] = [
  { value: 'focus', label: 'Focus' },
  { value: 'dashboard', label: 'Dashboard' },
  { value: 'quiet', label: 'Quiet' },
];

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function store(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Storage that refuses writes keeps the choice for this page only.
  }
}

export function stored_layout(): NewTabLayout {
  const value = read(LAYOUT_KEY);
  return value === 'dashboard' || value === 'quiet' ? value : 'focus';
}

/** A switch is on unless "false" is stored. */
export function stored_switch(key: string): boolean {
  return read(key) !== 'false';
}
