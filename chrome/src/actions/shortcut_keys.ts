// The key map: which browser action a key press in the chrome asks for. "Mod" is Ctrl or Meta
// (either, or both), on every platform. Keys pressed inside a page arrive from the native side as
// the "shortcut" event instead, already named.

/** The part of a keyboard event the key map reads. */
export interface KeyPress {
  key: string;
  /** The physical key ("KeyT", "Tab", "Digit1"); read only where `key` is "Unidentified". */
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const WITHOUT_MODIFIERS: Record<string, string> = {
  F5: 'reload',
  F11: 'toggle-fullscreen',
  F12: 'devtools',
  Escape: 'stop',
};

const WITH_ALT: Record<string, string> = {
  ArrowLeft: 'back',
  ArrowRight: 'forward',
  Home: 'home',
};

const WITH_MOD: Record<string, string> = {
  t: 'new-tab',
  n: 'new-window',
  w: 'close-tab',
  r: 'reload',
  l: 'focus-address',
  p: 'print',
  s: 'save-page',
  f: 'find',
  '=': 'zoom-in',
  '+': 'zoom-in',
  '-': 'zoom-out',
  '0': 'zoom-reset',
  d: 'bookmark-page',
  h: 'show-history',
  j: 'show-downloads',
  ',': 'show-settings',
  '1': 'jump-tab-1',
  '2': 'jump-tab-2',
  '3': 'jump-tab-3',
  '4': 'jump-tab-4',
  '5': 'jump-tab-5',
  '6': 'jump-tab-6',
  '7': 'jump-tab-7',
  '8': 'jump-tab-8',
  '9': 'jump-tab-9',
};

const WITH_MOD_SHIFT: Record<string, string> = {
  t: 'reopen-tab',
  n: 'new-private-window',
  a: 'tab-search',
  b: 'toggle-bookmarks-bar',
  u: 'view-source',
};

// Physical keys whose code is not the key's own name, as a US layout names them.
const KEY_OF_CODE: Record<string, string> = {
  Equal: '=',
  Minus: '-',
  Comma: ',',
  NumpadAdd: '+',
  NumpadSubtract: '-',
};

/**
 * The key's name as the map reads it. WebKitGTK reports some chords with the key "Unidentified"
 * (Shift+Tab arrives as the left-tab key, which has no name): the physical key stands in for it.
 */
export function key_name(press: KeyPress): string {
  if (press.key !== 'Unidentified' || !press.code) return press.key;
  const letter = /^Key([A-Z])$/.exec(press.code);
  if (letter?.[1]) return letter[1].toLowerCase();
  const digit = /^(?:Digit|Numpad)([0-9])$/.exec(press.code);
  if (digit?.[1]) return digit[1];
  return lookup(KEY_OF_CODE, press.code) ?? press.code;
}

function lookup(table: Record<string, string>, key: string): string | null {
  return Object.hasOwn(table, key) ? (table[key] ?? null) : null;
}

/**
 * The action a key press asks for, or null. The key is read as the keyboard produced it: on a US
 * layout Mod+Shift+"=" produces "+", which the Shift table does not hold, so it does nothing.
 */
export function shortcut_action_for_key(press: KeyPress): string | null {
  const { ctrlKey, metaKey, altKey, shiftKey } = press;
  const key = key_name(press);
  const mod = ctrlKey || metaKey;
  if (!mod && !altKey) return lookup(WITHOUT_MODIFIERS, key);
  if (altKey && !mod) return lookup(WITH_ALT, key);
  if (!mod || altKey) return null;
  if (key === 'Tab') return shiftKey ? 'prev-tab' : 'next-tab';
  if (ctrlKey && metaKey && !shiftKey && key.toLowerCase() === 'f') return 'toggle-fullscreen';
  return lookup(shiftKey ? WITH_MOD_SHIFT : WITH_MOD, key.toLowerCase());
}

/**
 * The tab one `step` (+1 or -1) away from the active one, wrapping around; the first tab when
 * the active id is not in the strip; null for an empty strip.
 */
export function cycle_tab<T extends { id: string }>(tabs: readonly T[], active_id: string | null, step: 1 | -1): T | null {
  if (tabs.length === 0) return null;
  const index = tabs.findIndex((tab) => tab.id === active_id);
  if (index === -1) return tabs[0] ?? null;
  return tabs[(index + step + tabs.length) % tabs.length] ?? null;
}

/** The tab that "jump-tab-N" activates: the N-th (1-based), the last one for N = 9, else null. */
export function jump_tab_target<T>(tabs: readonly T[], number: number): T | null {
  if (number === 9) return tabs[tabs.length - 1] ?? null;
  if (!Number.isInteger(number) || number < 1) return null;
  return tabs[number - 1] ?? null;
}
