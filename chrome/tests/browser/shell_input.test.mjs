// What the user's clicks, typing and keys send: the address bar, the tab strip, the key map.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  calls,
  calls_of,
  clear_calls,
  emit,
  open_chrome,
  ready_window,
  set_answer,
  tab_view,
  use_browser,
  wait_for_call,
} from './harness.mjs';

use_browser();

const TABS = [
  tab_view('tab-1', { title: 'Alpha', url: 'https://alpha.example/', active: true }),
  tab_view('tab-2', { title: 'Beta', url: 'https://beta.example/' }),
  tab_view('tab-3', { title: 'Gamma', url: 'https://gamma.example/', audio: true }),
];

const COMMANDS_ANSWERED = {
  navigate_tab: null,
  create_tab: null,
  activate_tab: null,
  close_tab: null,
  set_tab_muted: true,
  show_tab_menu: null,
  begin_tab_drag: null,
  end_tab_drag: null,
  move_tab: null,
  pending_tab_drag: null,
  get_history: [],
};

async function open_window(options = {}) {
  const opened = await open_chrome({ answers: ready_window(TABS, COMMANDS_ANSWERED), ...options });
  await opened.page.getByRole('tab', { name: /Gamma/ }).waitFor();
  await wait_for_call(opened.page, 'permission_prompts');
  await clear_calls(opened.page);
  return opened;
}

describe('address bar', () => {
  it('typing "example.com" and Enter sends navigate_tab with exactly the tab and the typed address', async () => {
    const { context, page } = await open_window();
    try {
      await page.getByRole('button', { name: 'Edit address: https://alpha.example/' }).click();
      const field = page.getByRole('combobox', { name: 'Address' });
      await field.waitFor();
      await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Address');
      assert.equal(await field.evaluate((input) => [input.selectionStart, input.selectionEnd].join()), '0,22');
      await page.keyboard.type('example.com');
      await page.keyboard.press('Enter');
      await wait_for_call(page, 'navigate_tab');
      // Without a scheme the native side tries https first and falls back to http.
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-1', url: 'example.com' }]);
      assert.equal(await field.count(), 0, 'the bar leaves edit mode at once');
    } finally {
      await context.close();
    }
  });

  it('opens typed text as the address input rules say', async () => {
    const { context, page } = await open_window();
    try {
      for (const [typed, sent] of [
        ['example.com', 'example.com'],
        ['127.0.0.1:8765/fs.html', '127.0.0.1:8765/fs.html'],
        ['HTTPS://Example.COM/a b', 'https://example.com/a%20b'],
        ['file:///usr/share/doc/fs.html', 'file:///usr/share/doc/fs.html'],
        ['localhost:3000', 'localhost:3000'],
        ['about:blank', 'about:blank'],
        ['two words.com', 'two words.com'],
        ['3.14', '3.14'],
        ['quorvane//Settings', 'quorvane//settings'],
        ['quorvane//nowhere', 'quorvane//nowhere'],
        ['  red pandas  ', 'red pandas'],
      ]) {
        await clear_calls(page);
        await page.keyboard.press('Control+l');
        await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Address');
        await page.keyboard.type(typed);
        await page.keyboard.press('Enter');
        await wait_for_call(page, 'navigate_tab');
        assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-1', url: sent }], typed);
      }
    } finally {
      await context.close();
    }
  });

  it('Enter on an empty field does nothing and keeps editing; Escape leaves and also stops the page', async () => {
    const { context, page } = await open_window({ answers: ready_window(TABS, { ...COMMANDS_ANSWERED, stop_tab: null }) });
    try {
      await page.keyboard.press('Control+l');
      const field = page.getByRole('combobox', { name: 'Address' });
      await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Address');
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Enter');
      assert.equal(await field.count(), 1);
      assert.equal((await calls_of(page, 'navigate_tab')).length, 0);
      // The rows of the address stay shown until those of the empty text are built, and Escape would
      // fold them away first: it leaves the field once the empty text's rows (none) are the shown ones.
      await page.waitForFunction(() => !document.getElementById('omnibar-list')?.hasAttribute('aria-busy')
        && document.querySelector('[aria-label="Address"]')?.getAttribute('aria-expanded') === 'false');
      await page.keyboard.press('Escape');
      assert.equal(await field.count(), 0);
      assert.deepEqual(await calls_of(page, 'stop_tab'), [{ tabId: 'tab-1' }]);
      assert.equal(await page.getByRole('button', { name: 'Edit address: https://alpha.example/' }).count(), 1);
    } finally {
      await context.close();
    }
  });

  it('the star adds the page with its title, and removes it once bookmarked', async () => {
    const { context, page } = await open_window({
      answers: ready_window(TABS, { ...COMMANDS_ANSWERED, add_bookmark: { id: 9 }, remove_bookmark: true }),
    });
    try {
      await page.getByRole('button', { name: 'Bookmark this page' }).click();
      await wait_for_call(page, 'get_bookmarks');
      assert.deepEqual(await calls_of(page, 'add_bookmark'), [{ url: 'https://alpha.example/', title: 'Alpha', folder: null }]);
      await set_answer(page, 'get_bookmarks', [{ id: 9, url: 'https://alpha.example/', title: 'Alpha', added_at: 1, folder: null, position: 0 }]);
      await emit(page, 'bookmarks-changed');
      await clear_calls(page);
      await page.getByRole('button', { name: 'Remove bookmark' }).click();
      assert.deepEqual(await calls_of(page, 'remove_bookmark'), [{ id: 9 }]);
    } finally {
      await context.close();
    }
  });

  it('the folder picker saves the page into the chosen folder', async () => {
    const { context, page } = await open_window({
      answers: ready_window(TABS, {
        ...COMMANDS_ANSWERED,
        add_bookmark: { id: 9 },
        get_bookmark_folders: [{ id: 4, name: 'Reading', parent: null, added_at: 1, position: 0 }],
      }),
    });
    try {
      const picker = page.getByRole('combobox', { name: 'Save this page into a folder' });
      await picker.selectOption({ label: 'Reading' });
      await wait_for_call(page, 'add_bookmark');
      assert.deepEqual(await calls_of(page, 'add_bookmark'), [{ url: 'https://alpha.example/', title: 'Alpha', folder: 4 }]);
      assert.equal(await picker.inputValue(), '');
    } finally {
      await context.close();
    }
  });
});

describe('address bar and the active tab', () => {
  const NEW_TAB = tab_view('tab-4', { title: 'New Tab', url: 'quorvane//newtab', active: true, target: { kind: 'internal', route: 'newtab' } });
  const with_new_tab = [...TABS.map((tab) => ({ ...tab, active: false })), NEW_TAB];
  const address_focused = (page) => page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Address');

  it('an edit ends when another tab becomes active: the bar shows its address and Enter opens nothing', async () => {
    const { context, page } = await open_window();
    try {
      await page.keyboard.press('Control+l');
      await address_focused(page);
      await page.keyboard.type('typed.example');
      await emit(page, 'tabs-changed', TABS.map((tab) => ({ ...tab, active: tab.id === 'tab-2' })));
      await page.getByRole('button', { name: 'Edit address: https://beta.example/' }).waitFor();
      assert.equal(await page.getByRole('combobox', { name: 'Address' }).count(), 0);
      await page.keyboard.press('Enter');
      await page.keyboard.press('Control+l');
      await address_focused(page);
      assert.equal(await page.getByRole('combobox', { name: 'Address' }).inputValue(), 'https://beta.example/');
      assert.deepEqual(await calls_of(page, 'navigate_tab'), []);
    } finally {
      await context.close();
    }
  });

  for (const [how, open_tab] of [
    ['Ctrl+T', (page) => page.keyboard.press('Control+t')],
    ['the "+" button', (page) => page.getByRole('button', { name: 'New tab' }).click()],
  ]) {
    it(`typing right after ${how} goes to the address bar and Enter opens it in the new tab`, async () => {
      const { context, page } = await open_window({ answers: ready_window(TABS, { ...COMMANDS_ANSWERED, create_tab: NEW_TAB }) });
      try {
        await open_tab(page);
        await address_focused(page);
        await page.keyboard.type('example');
        await emit(page, 'tabs-changed', with_new_tab);
        await page.keyboard.type('.com');
        assert.equal(await page.getByRole('combobox', { name: 'Address' }).inputValue(), 'example.com');
        await page.keyboard.press('Enter');
        await wait_for_call(page, 'navigate_tab');
        assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-4', url: 'example.com' }]);
        assert.deepEqual(await calls_of(page, 'create_tab'), [{ url: 'quorvane//newtab' }]);
      } finally {
        await context.close();
      }
    });
  }

  it('Ctrl+L before the new tab is active keeps the edit for the new tab', async () => {
    const { context, page } = await open_window({ answers: ready_window(TABS, { ...COMMANDS_ANSWERED, create_tab: NEW_TAB }) });
    try {
      await page.keyboard.press('Control+t');
      await address_focused(page);
      await page.keyboard.type('exa');
      await page.keyboard.press('Control+l');
      await page.keyboard.type('example');
      await emit(page, 'tabs-changed', with_new_tab);
      await page.keyboard.type('.com');
      assert.equal(await page.getByRole('combobox', { name: 'Address' }).inputValue(), 'example.com');
      await page.keyboard.press('Enter');
      await wait_for_call(page, 'navigate_tab');
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-4', url: 'example.com' }]);
    } finally {
      await context.close();
    }
  });

  it('an address entered before the new tab is active opens in that tab once it is', async () => {
    const { context, page } = await open_window({ answers: ready_window(TABS, { ...COMMANDS_ANSWERED, create_tab: NEW_TAB }) });
    try {
      await page.keyboard.press('Control+t');
      await address_focused(page);
      await page.keyboard.type('example.com');
      await page.keyboard.press('Enter');
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [], 'never into the tab that was active');
      await emit(page, 'tabs-changed', with_new_tab);
      await wait_for_call(page, 'navigate_tab');
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-4', url: 'example.com' }]);
    } finally {
      await context.close();
    }
  });

  it('Ctrl+W before the new tab is active closes the new tab, not the one shown, and ends the edit', async () => {
    const { context, page } = await open_window({ answers: ready_window(TABS, { ...COMMANDS_ANSWERED, create_tab: NEW_TAB }) });
    try {
      await page.keyboard.press('Control+t');
      await address_focused(page);
      await page.keyboard.type('exam');
      await page.keyboard.press('Control+w');
      await wait_for_call(page, 'close_tab');
      assert.deepEqual(await calls_of(page, 'close_tab'), [{ tabId: 'tab-4' }]);
      await emit(page, 'tabs-changed', TABS);
      await page.getByRole('button', { name: 'Edit address: https://alpha.example/' }).waitFor();
      await emit(page, 'tabs-changed', TABS.map((tab) => ({ ...tab, active: tab.id === 'tab-2' })));
      await page.getByRole('button', { name: 'Edit address: https://beta.example/' }).waitFor();
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [], 'no address waits for a later tab');
    } finally {
      await context.close();
    }
  });

  it('a refused new tab ends the edit, and a later tab change opens nothing', async () => {
    const { context, page } = await open_window({ answers: ready_window(TABS, { ...COMMANDS_ANSWERED, create_tab: { __error: 'no room' } }) });
    try {
      await page.keyboard.press('Control+t');
      await page.getByRole('button', { name: 'Edit address: https://alpha.example/' }).waitFor();
      await page.keyboard.type('example.com');
      await page.keyboard.press('Enter');
      await emit(page, 'tabs-changed', TABS.map((tab) => ({ ...tab, active: tab.id === 'tab-2' })));
      await page.getByRole('button', { name: 'Edit address: https://beta.example/' }).waitFor();
      assert.deepEqual(await calls_of(page, 'navigate_tab'), []);
    } finally {
      await context.close();
    }
  });
});

describe('tab strip', () => {
  it('activating, closing, muting, the tab menu and the new-tab button send their commands', async () => {
    const { context, page } = await open_window();
    try {
      await page.getByRole('tab', { name: /Beta/ }).click();
      await page.getByRole('tab', { name: /Beta/ }).getByRole('button', { name: 'Close tab' }).click();
      await page.getByRole('tab', { name: /Gamma/ }).click({ button: 'middle' });
      await page.getByRole('button', { name: 'Mute tab' }).click();
      await page.getByRole('tab', { name: /Alpha/ }).click({ button: 'right' });
      await page.getByRole('button', { name: 'New tab' }).click();
      assert.deepEqual((await calls(page)).map((call) => [call.command, call.args]), [
        ['activate_tab', { tabId: 'tab-2' }],
        ['close_tab', { tabId: 'tab-2' }],
        ['close_tab', { tabId: 'tab-3' }],
        ['set_tab_muted', { tabId: 'tab-3', muted: true }],
        ['show_tab_menu', { tabId: 'tab-1' }],
        ['create_tab', { url: 'quorvane//newtab' }],
        ['get_history', {}], // the address bar starts an edit for the new tab
      ]);
    } finally {
      await context.close();
    }
  });

  it('dragging a tab past a neighbour\'s midpoint moves it there', async () => {
    const { context, page } = await open_window();
    try {
      const gamma = page.getByRole('tab', { name: /Gamma/ });
      const box = await gamma.boundingBox();
      await page.getByRole('tab', { name: /Alpha/ }).dragTo(gamma, { targetPosition: { x: box.width * 0.75, y: box.height / 2 } });
      await wait_for_call(page, 'move_tab');
      const sent = (await calls(page)).map((call) => [call.command, call.args]);
      assert.deepEqual(sent.filter(([command]) => command === 'begin_tab_drag'), [['begin_tab_drag', { tabId: 'tab-1' }]]);
      assert.deepEqual(sent.filter(([command]) => command === 'move_tab'), [['move_tab', { tabId: 'tab-1', index: 3 }]]);
      assert.ok(sent.some(([command]) => command === 'end_tab_drag'));
      assert.equal(await page.locator('.tab.is-dragging, .tab.is-drop-target, .tab.is-drop-after').count(), 0);
    } finally {
      await context.close();
    }
  });

  it('a drag from a private window is refused: the strip shows it and the drop logs the refusal', async () => {
    const refusal = 'a tab cannot move from `window-5` into `main`: a different profile, or one of them is private';
    const { context, page, console_errors } = await open_window({
      answers: ready_window(TABS, {
        ...COMMANDS_ANSWERED,
        pending_tab_drag: { tabId: 'tab-9', sourceWindow: 'window-5', title: 'Secret', acceptable: false },
        drop_tab_into_window: { __error: refusal },
      }),
    });
    try {
      const strip = page.getByRole('tablist', { name: 'Browser tabs' });
      const box = await strip.boundingBox();
      const at = { x: box.x + box.width - 4, y: box.y + box.height / 2 };
      await page.evaluate(({ x, y }) => {
        const target = document.elementFromPoint(x, y);
        for (const type of ['dragenter', 'dragover']) {
          target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: new DataTransfer() }));
        }
      }, at);
      await page.locator('.tabs.has-refused').waitFor();
      assert.equal(await page.locator('.tab.is-drop-after').count(), 1);
      await page.evaluate(({ x, y }) => {
        document.elementFromPoint(x, y).dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: new DataTransfer() }));
      }, at);
      await wait_for_call(page, 'end_tab_drag');
      assert.deepEqual(await calls_of(page, 'drop_tab_into_window'), [{ index: 3 }]);
      assert.ok(console_errors.includes(`tab move refused: ${refusal}`), console_errors.join('\n'));
    } finally {
      await context.close();
    }
  });

  it('a window whose chrome is minimal has no strip, but its keys still reach the native side', async () => {
    const { context, page } = await open_chrome({
      answers: ready_window(TABS, { ...COMMANDS_ANSWERED, window_info: { kind: 'popup', chrome: 'minimal', isPrivate: false, platform: 'linux' } }),
    });
    try {
      await page.getByRole('button', { name: 'Close' }).waitFor();
      assert.equal(await page.getByRole('tablist').count(), 0);
      assert.equal(await page.getByRole('button', { name: 'New tab' }).count(), 0);
      await page.keyboard.press('Control+Tab');
      await wait_for_call(page, 'activate_tab');
      assert.deepEqual(await calls_of(page, 'activate_tab'), [{ tabId: 'tab-2' }]);
    } finally {
      await context.close();
    }
  });
});

describe('window dragging', () => {
  it('free chrome moves and maximizes the window; tabs, buttons and the address bar never do', async () => {
    const { context, page } = await open_window();
    try {
      const operations = async () => (await calls(page)).map((call) => call.command).filter((name) => name.startsWith('window.'));
      const drag_area = await page.locator('.tabbar-drag').boundingBox();
      await page.mouse.click(drag_area.x + 20, drag_area.y + 20);
      assert.deepEqual(await operations(), ['window.startDragging']);
      await clear_calls(page);
      await page.mouse.dblclick(drag_area.x + 20, drag_area.y + 20);
      assert.deepEqual(await operations(), ['window.startDragging', 'window.toggleMaximize']);
      await clear_calls(page);
      await page.getByRole('tab', { name: /Beta/ }).dblclick();
      await page.getByRole('button', { name: /Edit address/ }).click();
      await page.keyboard.press('Escape');
      await page.getByRole('button', { name: 'Reload' }).click();
      assert.deepEqual(await operations(), []);
      const toolbar = await page.locator('.toolbar').boundingBox();
      await page.mouse.click(toolbar.x + 190, toolbar.y + toolbar.height / 2);
      assert.deepEqual(await operations(), ['window.startDragging']);
    } finally {
      await context.close();
    }
  });
});

describe('keys', () => {
  it('each key sends its action\'s command for the active tab', async () => {
    const answers = {
      ...COMMANDS_ANSWERED,
      reopen_tab: null,
      reload_tab: null,
      go_back: null,
      go_forward: null,
      go_home: null,
      zoom_window: 1.1,
      create_window: 'window-3',
      create_private_window: 'window-4',
      add_bookmark: { id: 1 },
      print_tab: null,
      toggle_devtools: null,
      toggle_fullscreen: null,
      set_show_bookmarks_bar: { showBookmarksBar: true },
    };
    const { context, page } = await open_window({ answers: ready_window(TABS, answers) });
    try {
      for (const [key, command, args] of [
        ['Control+t', 'create_tab', { url: 'quorvane//newtab' }],
        ['Control+w', 'close_tab', { tabId: 'tab-1' }],
        ['Control+Shift+T', 'reopen_tab', {}],
        ['Control+n', 'create_window', {}],
        ['Control+Shift+N', 'create_private_window', {}],
        ['F5', 'reload_tab', { tabId: 'tab-1' }],
        ['Shift+F5', 'reload_tab', { tabId: 'tab-1' }],
        ['Control+r', 'reload_tab', { tabId: 'tab-1' }],
        ['Alt+ArrowLeft', 'go_back', { tabId: 'tab-1' }],
        ['Alt+ArrowRight', 'go_forward', { tabId: 'tab-1' }],
        ['Alt+Home', 'go_home', { tabId: 'tab-1' }],
        ['Control+Tab', 'activate_tab', { tabId: 'tab-2' }],
        ['Control+Shift+Tab', 'activate_tab', { tabId: 'tab-3' }],
        ['Control+2', 'activate_tab', { tabId: 'tab-2' }],
        ['Control+9', 'activate_tab', { tabId: 'tab-3' }],
        ['Control+=', 'zoom_window', { direction: 'in' }],
        ['Control+-', 'zoom_window', { direction: 'out' }],
        ['Control+0', 'zoom_window', { direction: 'reset' }],
        ['Control+d', 'add_bookmark', { url: 'https://alpha.example/', title: 'Alpha', folder: null }],
        ['Control+p', 'print_tab', { tabId: 'tab-1' }],
        ['F12', 'toggle_devtools', { tabId: 'tab-1' }],
        ['F11', 'toggle_fullscreen', {}],
        ['Control+h', 'create_tab', { url: 'quorvane//history' }],
        ['Control+j', 'create_tab', { url: 'quorvane//downloads' }],
        ['Control+,', 'create_tab', { url: 'quorvane//settings' }],
        ['Control+Shift+B', 'set_show_bookmarks_bar', { show: true }],
      ]) {
        await clear_calls(page);
        await page.keyboard.press(key);
        await wait_for_call(page, command);
        assert.deepEqual((await calls(page)).map((call) => [call.command, call.args]).slice(0, 1), [[command, args]], key);
      }
      for (const key of ['Control+5', 'Alt+Control+t', 'Control+F5', 'Control+Meta+Shift+F', 'Control+x']) {
        await clear_calls(page);
        await page.keyboard.press(key);
        await page.waitForTimeout(30);
        assert.deepEqual(await calls(page), [], key);
      }
    } finally {
      await context.close();
    }
  });

  it('Ctrl+L puts the active address into the field, focused and selected', async () => {
    const { context, page } = await open_window();
    try {
      await page.keyboard.press('Control+l');
      await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Address');
      const field = page.getByRole('combobox', { name: 'Address' });
      assert.equal(await field.inputValue(), 'https://alpha.example/');
      assert.equal(await field.evaluate((input) => input.selectionEnd - input.selectionStart), 'https://alpha.example/'.length);
      assert.deepEqual(await calls_of(page, 'get_history'), [{}]);
    } finally {
      await context.close();
    }
  });
});

/** Stops the page's clock a moment ahead, so only the test moves it on. */
async function pause_clock(page) {
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(now + 1000);
}

describe('timed behaviour (Playwright clock)', () => {
  it('find searches 120 ms after opening, and Escape closes find before it stops the page', async () => {
    const { context, page } = await open_window({
      clock: true,
      answers: ready_window(TABS, {
        ...COMMANDS_ANSWERED,
        find_open: null,
        find_status: null,
        find_search: null,
        find_close: null,
        stop_tab: null,
      }),
    });
    try {
      await pause_clock(page);
      await page.keyboard.press('Control+f');
      await wait_for_call(page, 'find_status');
      assert.deepEqual(await calls_of(page, 'find_open'), [{ query: '' }]);
      await page.clock.runFor(119);
      assert.equal((await calls_of(page, 'find_search')).length, 0);
      await page.clock.runFor(1);
      await wait_for_call(page, 'find_search');
      assert.deepEqual(await calls_of(page, 'find_search'), [{ query: '', caseSensitive: false }]);
      await page.keyboard.press('Escape');
      await wait_for_call(page, 'find_close');
      assert.equal((await calls_of(page, 'stop_tab')).length, 0);
      await page.keyboard.press('Escape');
      await wait_for_call(page, 'stop_tab');
      assert.deepEqual(await calls_of(page, 'stop_tab'), [{ tabId: 'tab-1' }]);
    } finally {
      await context.close();
    }
  });

  it('two address edits within ten seconds read the history once', async () => {
    const { context, page } = await open_window({ clock: true });
    try {
      await pause_clock(page);
      for (const pause of [2_000, 9_000]) {
        await page.keyboard.press('Control+l');
        await page.clock.runFor(16);
        await page.keyboard.press('Escape');
        await page.clock.runFor(pause);
      }
      assert.equal((await calls_of(page, 'get_history')).length, 1);
      await page.keyboard.press('Control+l');
      assert.equal((await calls_of(page, 'get_history')).length, 2);
    } finally {
      await context.close();
    }
  });
});
