import { describe, expect, it } from 'vitest';
import { cycle_tab, jump_tab_target, shortcut_action_for_key, type KeyPress } from '../../src/actions/shortcut_keys';

/** "Ctrl+Shift+T" -> a key press; "Mod" is written as Ctrl or Meta. */
function press(chord: string): KeyPress {
  const parts = chord.split('+');
  const key = parts.pop() ?? '';
  return {
    key: key === '' ? '+' : key,
    ctrlKey: parts.includes('Ctrl'),
    metaKey: parts.includes('Meta'),
    altKey: parts.includes('Alt'),
    shiftKey: parts.includes('Shift'),
  };
}

describe('shortcut_action_for_key', () => {
  it.each([
    ['F5', 'reload'],
    ['Shift+F5', 'reload'],
    ['Ctrl+F5', null],
    ['F11', 'toggle-fullscreen'],
    ['F12', 'devtools'],
    ['Escape', 'stop'],
    ['a', null],
    ['Alt+ArrowLeft', 'back'],
    ['Alt+ArrowRight', 'forward'],
    ['Alt+Home', 'home'],
    ['Alt+Shift+ArrowLeft', 'back'],
    ['Alt+t', null],
    ['Alt+Ctrl+t', null],
    ['Alt+Meta+ArrowLeft', null],
    ['Ctrl+Tab', 'next-tab'],
    ['Ctrl+Shift+Tab', 'prev-tab'],
    ['Ctrl+Meta+f', 'toggle-fullscreen'],
    ['Ctrl+Meta+F', 'toggle-fullscreen'],
    ['Ctrl+Meta+Shift+F', null],
    ['Ctrl+t', 'new-tab'],
    ['Meta+t', 'new-tab'],
    ['Ctrl+Meta+t', 'new-tab'],
    ['Ctrl+T', 'new-tab'],
    ['Ctrl+Shift+T', 'reopen-tab'],
    ['Ctrl+n', 'new-window'],
    ['Ctrl+Shift+N', 'new-private-window'],
    ['Ctrl+w', 'close-tab'],
    ['Ctrl+r', 'reload'],
    ['Ctrl+l', 'focus-address'],
    ['Ctrl+p', 'print'],
    ['Ctrl+s', 'save-page'],
    ['Ctrl+f', 'find'],
    ['Ctrl+=', 'zoom-in'],
    ['Ctrl++', 'zoom-in'],
    ['Ctrl+Shift++', null],
    ['Ctrl+-', 'zoom-out'],
    ['Ctrl+0', 'zoom-reset'],
    ['Ctrl+d', 'bookmark-page'],
    ['Ctrl+h', 'show-history'],
    ['Ctrl+j', 'show-downloads'],
    ['Ctrl+,', 'show-settings'],
    ['Ctrl+1', 'jump-tab-1'],
    ['Ctrl+9', 'jump-tab-9'],
    ['Ctrl+Shift+A', 'tab-search'],
    ['Ctrl+Shift+B', 'toggle-bookmarks-bar'],
    ['Ctrl+Shift+U', 'view-source'],
    ['Ctrl+Shift+W', null],
    ['Ctrl+x', null],
    ['Ctrl+constructor', null],
    ['Ctrl+Enter', null],
  ])('%s -> %j', (chord, action) => {
    expect(shortcut_action_for_key(press(chord))).toBe(action);
  });
});

describe('keys the engine reports as "Unidentified"', () => {
  // WebKitGTK names Shift+Tab (the left-tab key) "Unidentified"; the physical key stands in.
  it.each([
    ['Ctrl+Shift', 'Tab', 'prev-tab'],
    ['Ctrl', 'Tab', 'next-tab'],
    ['Ctrl+Shift', 'KeyT', 'reopen-tab'],
    ['Ctrl', 'Digit3', 'jump-tab-3'],
    ['Ctrl', 'Equal', 'zoom-in'],
    ['Ctrl', 'NumpadAdd', 'zoom-in'],
    ['Ctrl', 'Comma', 'show-settings'],
    ['Shift', 'F5', 'reload'],
    ['Alt', 'ArrowLeft', 'back'],
    ['Ctrl', 'KeyX', null],
    ['Ctrl', '', null],
  ])('%s with the code %j -> %j', (modifiers, code, action) => {
    const chord = press(`${modifiers}+Unidentified`);
    expect(shortcut_action_for_key({ ...chord, code })).toBe(action);
  });

  it('an identified key is read as it is, whatever its code', () => {
    expect(shortcut_action_for_key({ ...press('Ctrl+t'), code: 'KeyN' })).toBe('new-tab');
  });
});

describe('cycle_tab and jump_tab_target', () => {
  const strip = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
  it.each([
    ['c', 1, 'a'],
    ['a', -1, 'c'],
    ['b', 1, 'c'],
    ['gone', 1, 'a'],
    [null, -1, 'a'],
  ] as const)('from %j by %d -> %j', (active, step, expected) => {
    expect(cycle_tab(strip, active, step)?.id).toBe(expected);
  });

  it('finds nothing in an empty strip and cycles a single tab onto itself', () => {
    expect(cycle_tab([], 'a', 1)).toBeNull();
    expect(cycle_tab([{ id: 'a' }], 'a', 1)?.id).toBe('a');
  });

  it.each([
    [1, 'a'],
    [3, 'c'],
    [5, null],
    [9, 'c'],
  ])('jump-tab-%d in a strip of three -> %j', (number, expected) => {
    expect(jump_tab_target(strip, number)?.id ?? null).toBe(expected);
  });
});
