// Browser keys pressed inside a page: the content script every page carries (read from the native
// side's source, as the program embeds it) turns them into intents for the native bridge, which sends
// them on to the chrome. A key must ask for what the same key asks for in the chrome, and only for an
// intent the bridge lets through.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { shortcut_action_for_key, type KeyPress } from '../../src/actions/shortcut_keys';

const NATIVE_SOURCE = join(__dirname, '..', '..', '..', 'src');
const TOKEN = '00112233445566778899aabbccddeeff';
const SCHEME = 'quorvane-shortcut';

/** The intents the native bridge accepts, from its list of names. */
function bridge_actions(): Set<string> {
  const header = readFileSync(join(NATIVE_SOURCE, 'page', 'shortcut_bridge.h'), 'utf8');
  const list = /kShortcutActions = \{([^}]*)\};/.exec(header);
  if (!list?.[1]) throw new Error('no kShortcutActions list in shortcut_bridge.h');
  return new Set([...list[1].matchAll(/"([^"]+)"/g)].map((name) => name[1]!));
}

type KeyListener = (event: unknown) => void;
const posted: string[] = [];
let on_key: KeyListener;

// The script runs in this test's document as in a page's, with the page channel recording what it posts.
beforeAll(() => {
  const text = readFileSync(join(NATIVE_SOURCE, 'page', 'scripts', 'content_script.js'), 'utf8')
    .replace('__TOKEN__', TOKEN)
    .replace('__SCHEME__', SCHEME)
    .replace('__AUTOFILL__', 'false');
  Object.assign(window, { webkit: { messageHandlers: { quorvanePage: { postMessage: (m: string) => posted.push(m) } } } });
  const add = vi.spyOn(window, 'addEventListener');
  new Function(text)();
  const first_key_listener = add.mock.calls.find(([type]) => type === 'keydown');
  add.mockRestore();
  if (!first_key_listener) throw new Error('the content script listens to no key');
  on_key = first_key_listener[1] as KeyListener;
});

/** The intents posted since the last call, as addresses. */
function sent(): string[] {
  const intents = posted
    .map((message) => JSON.parse(message) as { kind: string; value: string })
    .filter((message) => message.kind === 'shortcut')
    .map((message) => message.value);
  posted.length = 0;
  return intents;
}

/** A trusted key-down in the page: the action it sent (null for none), and whether the page still sees it. */
function press_in_page(press: KeyPress): { action: string | null; page_sees_it: boolean } {
  sent();
  let prevented = false;
  let stopped = false;
  on_key({
    isTrusted: true,
    ...press,
    preventDefault: () => (prevented = true),
    stopImmediatePropagation: () => (stopped = true),
  });
  const intents = sent();
  expect(intents.length).toBeLessThanOrEqual(1);
  const prefix = `${SCHEME}://${TOKEN}/`;
  const action = intents[0] === undefined ? null : intents[0].slice(prefix.length);
  if (intents[0] !== undefined) expect(intents[0].startsWith(prefix)).toBe(true);
  return { action, page_sees_it: !prevented && !stopped };
}

function chord(text: string, code?: string): KeyPress {
  const parts = text.split('+');
  const key = parts.pop() ?? '';
  return {
    key: key === '' ? '+' : key,
    code,
    ctrlKey: parts.includes('Ctrl'),
    metaKey: parts.includes('Meta'),
    altKey: parts.includes('Alt'),
    shiftKey: parts.includes('Shift'),
  };
}

describe('keys pressed in a page', () => {
  it.each([
    ['Ctrl+d', undefined, 'bookmark-page'],
    ['Ctrl+D', undefined, 'bookmark-page'],
    ['Meta+d', undefined, 'bookmark-page'],
    ['Ctrl+h', undefined, 'show-history'],
    ['Ctrl+j', undefined, 'show-downloads'],
    ['Ctrl+,', undefined, 'show-settings'],
    ['Meta+,', undefined, 'show-settings'],
    // The engine names some chords "Unidentified"; the physical key stands in.
    ['Ctrl+Unidentified', 'KeyD', 'bookmark-page'],
    ['Ctrl+Unidentified', 'Comma', 'show-settings'],
    ['Ctrl+Shift+D', undefined, null],
    ['Ctrl+Shift+<', undefined, null],
    ['Ctrl+Alt+h', undefined, null],
    ['d', undefined, null],
    ['Ctrl+t', undefined, 'new-tab'],
  ])('%s (%s) sends %s and the page never sees a key that sends', (text, code, expected) => {
    const { action, page_sees_it } = press_in_page(chord(text, code));
    expect(action).toBe(expected);
    expect(page_sees_it).toBe(expected === null);
  });

  it('asks for what the chrome does with the same key, and only for intents the bridge accepts', () => {
    const keys = [
      ...'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789=+-,.;/[]\\`\'<>?',
      'F1', 'F5', 'F11', 'F12', 'Escape', 'Tab', 'Home', 'ArrowLeft', 'ArrowRight', 'Enter',
    ];
    const modifiers = ['', 'Ctrl+', 'Meta+', 'Ctrl+Meta+', 'Shift+', 'Ctrl+Shift+', 'Meta+Shift+', 'Alt+', 'Alt+Shift+', 'Ctrl+Alt+'];
    const accepted = bridge_actions();
    const chrome_only = new Set<string>();
    for (const key of keys) {
      for (const modifier of modifiers) {
        const press = chord(modifier + key);
        const in_chrome = shortcut_action_for_key(press);
        const { action } = press_in_page(press);
        if (action === null) {
          if (in_chrome !== null) chrome_only.add(in_chrome);
          continue;
        }
        expect(action, modifier + key).toBe(in_chrome);
        expect(accepted.has(action), action).toBe(true);
      }
    }
    // Alt+Home and the tab numbers stay the chrome's own.
    expect([...chrome_only].sort()).toEqual(['home', ...[1, 2, 3, 4, 5, 6, 7, 8, 9].map((n) => `jump-tab-${n}`)]);
  });

  it('ignores the keys a page makes up', () => {
    for (const key of ['d', 'h', 'j', ',', 't']) {
      const event = new KeyboardEvent('keydown', { key, ctrlKey: true, bubbles: true, cancelable: true });
      expect(window.dispatchEvent(event), key).toBe(true);
    }
    expect(sent()).toEqual([]);
  });
});
