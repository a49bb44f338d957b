// The panels docked around the page and the pages drawn in the content frame: address
// suggestions, the side panel, the crash banner, the PDF bar, the not-found and failed pages.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  calls_of,
  clear_calls,
  emit,
  open_chrome,
  ready_window,
  screenshot,
  set_answer,
  tab_view,
  use_browser,
  wait_for_call,
} from './harness.mjs';

use_browser();

const TABS = [
  tab_view('tab-1', { title: 'Alpha', url: 'https://alpha.example/', active: true }),
  tab_view('tab-2', { title: 'Whistle shop', url: 'https://whistle.example/' }),
];

const visit = (url, title, visited_at) => ({ url, title, visited_at, visit_id: visited_at, journey_id: 1, predecessor_id: null });

const HISTORY = [
  visit('https://history.example/', 'History today', 3000),
  visit('https://www.example.org/page', 'Example Org', 2000),
  visit('https://alpha.example/', 'Alpha', 1000),
];

const BOOKMARKS = [{ id: 7, url: 'https://his.example/', title: 'His page', added_at: 1, folder: null, position: 0 }];

const ANSWERED = {
  navigate_tab: null,
  create_tab: null,
  activate_tab: null,
  get_history: HISTORY,
  get_bookmarks: BOOKMARKS,
  set_panel_width: null,
  stop_tab: null,
};

async function open_window(extra = {}, options = {}) {
  const opened = await open_chrome({ answers: ready_window(TABS, { ...ANSWERED, ...extra }), ...options });
  await opened.page.getByRole('tab', { name: /Whistle/ }).waitFor();
  await wait_for_call(opened.page, 'permission_prompts');
  await clear_calls(opened.page);
  return opened;
}

async function type_in_address(page, text) {
  await page.keyboard.press('Control+l');
  await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Address');
  await wait_for_call(page, 'get_history');
  await page.keyboard.type(text);
}

/**
 * Each row as its kind, its title and detail with highlighted parts in [brackets], and selection,
 * once the rows are for the field's text (they follow it when it rests).
 */
async function rows(page) {
  await page.waitForFunction(() => !document.querySelector('[role="listbox"][aria-busy="true"]'));
  return page.locator('.omnibar-row').evaluateAll((items) => items.map((row) => {
    const text = (part) => [...row.querySelector(part).childNodes]
      .map((node) => (node.nodeName === 'MARK' ? `[${node.textContent}]` : node.textContent)).join('');
    const kind = [...row.classList].find((name) => name.startsWith('omnibar-row-')).slice('omnibar-row-'.length);
    return `${row.getAttribute('aria-selected') === 'true' ? '>' : ' '}${kind}: ${text('.omnibar-title')} | ${text('.omnibar-detail')}`;
  }));
}

/** Waits until every running transition and animation of the document has ended. */
function settle(page) {
  return page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => {}))));
}

describe('address suggestions', () => {
  it('"his" lists the History page, bookmark, visit and tab by score, then the search row', async () => {
    const { context, page } = await open_window();
    try {
      await type_in_address(page, 'his');
      await page.locator('.omnibar-panel.is-open').waitFor();
      assert.deepEqual(await rows(page), [
        '>page: [His]tory | quorvane//[his]tory',
        ' bookmark: [His] page | [his].example',
        ' history: [His]tory today | [his]tory.example',
        ' tab: W[his]tle shop | w[his]tle.example',
        ' search: Search for “[his]” | Google',
      ]);
      assert.equal(await page.locator('.chrome.is-omnibar-open').count(), 1);
      const field = page.getByRole('combobox', { name: 'Address' });
      assert.equal(await field.getAttribute('aria-expanded'), 'true');
      assert.equal(await field.getAttribute('aria-activedescendant'), 'omnibar-list-row-0');
      await settle(page);
      await screenshot(page, 'suggestions-his.png');

      await page.keyboard.press('ArrowDown');
      assert.equal(await field.getAttribute('aria-activedescendant'), 'omnibar-list-row-1');
      await page.keyboard.press('Enter');
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-1', url: 'https://his.example/' }]);
      assert.equal(await field.count(), 0);
    } finally {
      await context.close();
    }
  });

  it('Alt+Enter opens the row in a new tab; a tab row activates its tab; ArrowUp wraps to the last row', async () => {
    const { context, page } = await open_window();
    try {
      await type_in_address(page, 'his');
      await page.keyboard.press('Alt+Enter');
      await wait_for_call(page, 'create_tab');
      assert.deepEqual(await calls_of(page, 'create_tab'), [{ url: 'quorvane//history' }]);
      assert.deepEqual(await calls_of(page, 'navigate_tab'), []);

      await type_in_address(page, 'his');
      await page.keyboard.press('ArrowUp');
      assert.match((await rows(page))[4], /^>search/);
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Enter');
      assert.deepEqual(await calls_of(page, 'activate_tab'), [{ tabId: 'tab-2' }]);

      await type_in_address(page, 'his');
      await page.locator('.omnibar-row').nth(2).hover();
      await page.locator('.omnibar-row').nth(2).click();
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-1', url: 'https://history.example/' }]);
    } finally {
      await context.close();
    }
  });

  it('"ex" shows the ghost completion "ample.org" and opens the completed site\'s origin', async () => {
    const { context, page } = await open_window();
    try {
      await type_in_address(page, 'ex');
      await page.locator('.address-ghost').waitFor();
      assert.equal(await page.locator('.address-ghost-typed').textContent(), 'ex');
      assert.equal(await page.locator('.address-ghost-rest').textContent(), 'ample.org');
      assert.equal(await page.getByRole('combobox', { name: 'Address' }).inputValue(), 'ex', 'the ghost never enters the field');
      await settle(page);
      await screenshot(page, 'suggestions-ghost.png');
      await page.keyboard.press('Enter');
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-1', url: 'https://www.example.org/' }]);
    } finally {
      await context.close();
    }
  });

  it('during a burst of keys the ghost stays while they go on along it, and goes once they leave it', async () => {
    const { context, page } = await open_window();
    try {
      await type_in_address(page, 'ex');
      await page.locator('.address-ghost').waitFor();
      // The page's timers held, so the pause after the next key never ends until the clock runs: that
      // key is followed at once, the ones after it wait for the pause.
      await page.clock.install();
      await page.clock.pauseAt(Date.now() + 1000);
      const ghost = page.locator('.address-ghost');
      await page.keyboard.type('a');
      await page.waitForFunction(() => document.querySelector('.address-ghost-typed')?.textContent === 'exa');
      await page.keyboard.type('m');
      assert.equal(await ghost.isVisible(), true, 'the keys go on along the ghost');
      assert.equal(await page.locator('.address-ghost-typed').textContent(), 'exa', 'followed once the keys pause');
      await page.keyboard.type('q');
      assert.equal(await ghost.isVisible(), false, 'the key leaves the ghost');
      await page.keyboard.press('Backspace');
      assert.equal(await ghost.isVisible(), true, 'the text is back along the ghost');
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Backspace');
      assert.equal(await ghost.isVisible(), false, 'the text is shorter than what the ghost draws invisible');
      await page.keyboard.type('am');
      assert.equal(await ghost.isVisible(), true, 'the text is back along the ghost');
      await page.clock.runFor(1000);
      await page.waitForFunction(() => document.querySelector('.address-ghost-typed')?.textContent === 'exam');
      assert.equal(await page.locator('.address-ghost-rest').textContent(), 'ple.org');
    } finally {
      await context.close();
    }
  });

  it('Tab takes the selected row into the field; Ctrl+Tab and Ctrl+Shift+Tab over the open list switch tabs', async () => {
    for (const key of ['Tab', 'Control+Tab', 'Control+Shift+Tab']) {
      const { context, page } = await open_window();
      try {
        await type_in_address(page, 'his');
        await page.locator('.omnibar-panel.is-open').waitFor();
        await rows(page);  // the rows of "his", so that Tab takes its first row at once
        await page.keyboard.press(key);
        const field = page.getByRole('combobox', { name: 'Address' });
        if (key === 'Tab') {
          assert.equal(await field.inputValue(), 'quorvane//history');
          assert.deepEqual(await calls_of(page, 'activate_tab'), []);
        } else {
          await wait_for_call(page, 'activate_tab');
          assert.deepEqual(await calls_of(page, 'activate_tab'), [{ tabId: 'tab-2' }], key);
          assert.equal(await field.inputValue(), 'his', key);
        }
      } finally {
        await context.close();
      }
    }
  });

  it('Escape first closes the panel for the rest of the edit, then leaves the field', async () => {
    const { context, page } = await open_window();
    try {
      await type_in_address(page, 'his');
      await page.locator('.omnibar-panel.is-open').waitFor();
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.omnibar-panel.is-open').count(), 0);
      const field = page.getByRole('combobox', { name: 'Address' });
      assert.equal(await field.count(), 1);
      await page.keyboard.type('t');
      assert.equal(await page.locator('.omnibar-panel.is-open').count(), 0, 'typing does not bring it back');
      await page.keyboard.press('Escape');
      assert.equal(await field.count(), 0);
      // Both presses also reached the window's key map, whose stop action stops the page.
      assert.deepEqual(await calls_of(page, 'stop_tab'), [{ tabId: 'tab-1' }, { tabId: 'tab-1' }]);
    } finally {
      await context.close();
    }
  });

  it('every edit starts on the first row, even when its text equals the last edit\'s', async () => {
    const { context, page } = await open_window();
    try {
      await type_in_address(page, '');
      const field = page.getByRole('combobox', { name: 'Address' });
      await page.locator('.omnibar-panel.is-open').waitFor();
      await page.keyboard.press('ArrowDown');
      assert.equal(await field.getAttribute('aria-activedescendant'), 'omnibar-list-row-1');
      await page.mouse.click(500, 500);
      assert.equal(await field.count(), 0);
      await page.keyboard.press('Control+l');
      await page.locator('.omnibar-panel.is-open').waitFor();
      assert.equal(await field.getAttribute('aria-activedescendant'), 'omnibar-list-row-0');
    } finally {
      await context.close();
    }
  });

  it('an empty field lists recently visited sites, one per host, with no search row', async () => {
    const { context, page } = await open_window();
    try {
      await type_in_address(page, '');
      await page.keyboard.press('Backspace');
      assert.deepEqual(await rows(page), [
        '>history: History today | history.example',
        ' history: Example Org | example.org/page',
        ' history: Alpha | alpha.example',
      ]);
    } finally {
      await context.close();
    }
  });

  it('an internal page behind the open panel keeps its scroll position and scrolls again once the panel closes', async () => {
    // A short window: the page scrolls, and the open panel takes more of its height.
    const { context, page } = await open_window({}, { size: { width: 1100, height: 420 } });
    try {
      await emit(page, 'tabs-changed', [tab_view('tab-1', { active: true, url: 'quorvane://histroy', target: { kind: 'notfound', route: 'histroy' } })]);
      await page.getByRole('heading', { name: 'Page not found' }).waitFor();
      const scroller = page.locator('.ip-page');
      const state = () => scroller.evaluate((element) => [element.scrollTop, getComputedStyle(element).overflowY]);
      await scroller.evaluate((element) => { element.scrollTop = 40; });
      assert.deepEqual(await state(), [40, 'auto']);

      await type_in_address(page, 'his');
      await page.locator('.omnibar-panel.is-open').waitFor();
      // Not a scrolling area while the panel is open: the engine would composite it apart at every frame.
      assert.deepEqual(await state(), [40, 'hidden']);

      await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');
      await page.locator('.omnibar-panel.is-open').waitFor({ state: 'detached' });
      assert.deepEqual(await state(), [40, 'auto']);
      const box = await scroller.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.wheel(0, 60);
      await page.waitForFunction(() => document.querySelector('.ip-page').scrollTop > 40);
    } finally {
      await context.close();
    }
  });

  it('the rows show as behind from the key that leaves them, before what follows from its text is drawn', async () => {
    const { context, page } = await open_window();
    try {
      await type_in_address(page, '');
      await page.locator('.omnibar-panel.is-open').waitFor();
      await rows(page);
      // A key's own handling and the work it leaves for right after; the rows of its text come later.
      const busy = await page.evaluate(async () => {
        const field = document.activeElement;
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, 'h');
        field.dispatchEvent(new InputEvent('input', { bubbles: true, data: 'h', inputType: 'insertText' }));
        await Promise.resolve();
        return document.querySelector('[role="listbox"]').getAttribute('aria-busy');
      });
      assert.equal(busy, 'true');
      assert.match((await rows(page))[0], /^>search: Searc\[h\] for “\[h\]”/);
    } finally {
      await context.close();
    }
  });

  it('after a key the page held back, the rows wait for the text to rest longer', async () => {
    const { context, page } = await open_window();
    try {
      await type_in_address(page, 'his');
      await page.locator('.omnibar-panel.is-open').waitFor();
      await rows(page);
      // A key whose press came 400 ms before its handling, as on a machine too busy to keep up; the
      // time from its handling until the rows of its text are shown.
      const waited = await page.evaluate(() => new Promise((resolve) => {
        const field = document.activeElement;
        const list = document.querySelector('[role="listbox"]');
        const key = new KeyboardEvent('keydown', { bubbles: true, key: 't' });
        Object.defineProperty(key, 'timeStamp', { value: performance.now() - 400 });
        const handled = performance.now();
        new MutationObserver(() => {
          if (!list.hasAttribute('aria-busy')) resolve(performance.now() - handled);
        }).observe(list, { attributes: true, attributeFilter: ['aria-busy'] });
        field.dispatchEvent(key);
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, 'hist');
        field.dispatchEvent(new InputEvent('input', { bubbles: true, data: 't', inputType: 'insertText' }));
      }));
      assert.ok(waited >= 200, `the rows came ${waited} ms after the late key`);
      assert.match((await rows(page)).join('\n'), /\[Hist\]ory today/);
    } finally {
      await context.close();
    }
  });

  it('text pasted after a late key that changed nothing is not held back as that key', async () => {
    const { context, page } = await open_window();
    try {
      await type_in_address(page, 'his');
      await page.locator('.omnibar-panel.is-open').waitFor();
      await rows(page);
      // An arrow key pressed 400 ms before its handling and let go, then a paste with the mouse: the
      // waits asked for from then until the rows of the pasted text are shown.
      const waits = await page.evaluate(() => new Promise((resolve) => {
        const field = document.activeElement;
        const list = document.querySelector('[role="listbox"]');
        const arrow = new KeyboardEvent('keydown', { bubbles: true, key: 'ArrowLeft' });
        Object.defineProperty(arrow, 'timeStamp', { value: performance.now() - 400 });
        field.dispatchEvent(arrow);
        field.dispatchEvent(new KeyboardEvent('keyup', { bubbles: true, key: 'ArrowLeft' }));
        const asked = [];
        const set_timeout = window.setTimeout;
        window.setTimeout = (run, ms, ...rest) => {
          asked.push(ms ?? 0);
          return set_timeout(run, ms, ...rest);
        };
        new MutationObserver(() => {
          if (list.hasAttribute('aria-busy')) return;
          window.setTimeout = set_timeout;
          resolve(asked);
        }).observe(list, { attributes: true, attributeFilter: ['aria-busy'] });
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, 'hist');
        field.dispatchEvent(new InputEvent('input', { bubbles: true, data: 't', inputType: 'insertFromPaste' }));
      }));
      assert.ok(waits.includes(30) && !waits.includes(250), `waits asked for: ${waits.join(', ')}`);
      assert.match((await rows(page)).join('\n'), /\[Hist\]ory today/);
    } finally {
      await context.close();
    }
  });

  it('page titles in rows are text, never markup', async () => {
    const { context, page } = await open_window({ get_history: [visit('https://x.example/', '<img src=x onerror=alert(1)>x', 5)] });
    try {
      await type_in_address(page, 'img');
      await page.locator('.omnibar-panel.is-open').waitFor();
      assert.equal(await page.locator('.omnibar-row img').count(), 0);
      assert.match((await rows(page)).join('\n'), /<\[img\] src=x onerror=alert\(1\)>x/);
    } finally {
      await context.close();
    }
  });
});

describe('side panel', () => {
  it('reports widths rising to its width, then falling to exactly 0 after Escape, which focuses the toggle', async () => {
    const { context, page } = await open_window({ tab_site_permissions: { __error: 'command tab_site_permissions is not available yet' } });
    try {
      // A slower opening than the real one, and longer than the report loop's limit, so that frames
      // fall inside it on a busy machine too, and the final width must wait for its end.
      await page.evaluate(() => document.documentElement.style.setProperty('--zv-duration-panel', '3s'));
      await page.getByRole('button', { name: 'Side panel' }).click();
      const panel = page.getByRole('complementary', { name: 'Side panel' });
      await panel.waitFor();
      // The frame loop ends 1500 ms after the panel opened; the final width follows when the
      // transition ends.
      await page.waitForFunction(() => window.__fake.calls.at(-1)?.command === 'set_panel_width'
        && window.__fake.calls.at(-1).args.width === 272, null, { timeout: 10000 });
      await page.waitForTimeout(100);
      const opening = (await calls_of(page, 'set_panel_width')).map((args) => args.width);
      assert.equal(opening.at(-1), 272, '17rem');
      assert.ok(opening.some((width) => width > 0 && width < 272), `the width grows frame by frame: ${opening}`);
      assert.deepEqual(opening, [...opening].sort((a, b) => a - b), 'opening widths never fall');
      await screenshot(page, 'side-panel.png');

      await clear_calls(page);
      await page.keyboard.press('Escape');
      await wait_for_call(page, 'set_panel_width');
      await page.waitForFunction(() => window.__fake.calls.some((call) => call.command === 'set_panel_width' && call.args.width === 0));
      const closing = (await calls_of(page, 'set_panel_width')).map((args) => args.width);
      assert.equal(closing.at(-1), 0);
      assert.deepEqual(closing, [...closing].sort((a, b) => b - a), 'closing widths never rise');
      assert.equal(await panel.count(), 0);
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Side panel');
      assert.deepEqual(await calls_of(page, 'stop_tab'), [], 'the Escape only closed the panel');
    } finally {
      await context.close();
    }
  });

  it('its items send their commands; the site\'s choices replace the records with the answer', async () => {
    const records = [
      { kind: 'camera', label: 'Camera', state: 'ask', defaultState: 'ask' },
      { kind: 'autoplay', label: 'Autoplay', state: 'allow', defaultState: 'allow' },
    ];
    const { context, page } = await open_window({
      tab_site_permissions: { origin: 'https://alpha.example', records },
      set_site_permission: [{ ...records[0], state: 'block' }, records[1]],
      create_window: 'w-2',
      reopen_tab: null,
      print_tab: null,
      zoom_window: 1.1,
    });
    try {
      await page.getByRole('button', { name: 'Side panel' }).click();
      const panel = page.getByRole('complementary', { name: 'Side panel' });
      await panel.getByRole('button', { name: 'https://alpha.example' }).waitFor();
      assert.equal(await panel.locator('.side-panel-item-note', { hasText: 'Set' }).count(), 0);
      await panel.getByRole('button', { name: 'Camera: Block' }).click();
      assert.deepEqual(await calls_of(page, 'set_site_permission'), [{ origin: 'https://alpha.example', kind: 'camera', state: 'block' }]);
      await panel.locator('.side-panel-item-note', { hasText: 'Set' }).waitFor();
      assert.equal(await panel.getByRole('button', { name: 'Camera: Block' }).getAttribute('aria-pressed'), 'true');

      for (const [label, command, args] of [
        ['New tab', 'create_tab', { url: 'quorvane//newtab' }],
        ['New window', 'create_window', {}],
        ['Reopen closed tab', 'reopen_tab', {}],
        ['History', 'create_tab', { url: 'quorvane//history' }],
        ['Zoom in', 'zoom_window', { direction: 'in' }],
        ['Print', 'print_tab', { tabId: 'tab-1' }],
      ]) {
        await clear_calls(page);
        await panel.locator('.side-panel-item', { has: page.getByText(label, { exact: true }) }).click();
        assert.deepEqual(await calls_of(page, command), [args], label);
      }
      assert.equal(await panel.count(), 1, 'no item closes the panel');
      assert.equal(await panel.getByRole('button', { name: /What's New/ }).textContent(), "What's NewNew");
    } finally {
      await context.close();
    }
  });
});

describe('this site follows the page', () => {
  const camera = (state) => ({ kind: 'camera', label: 'Camera', state, defaultState: 'ask' });
  const site = (origin, state = 'ask') => ({ origin, records: origin === null ? [] : [camera(state)] });
  const in_tab = (url, target = { kind: 'web', url }) => [tab_view('tab-1', { title: 'Page', active: true, url, target }), TABS[1]];

  it('a new origin in the active tab is read again, shown alone, and a choice goes to it; the address bar follows', async () => {
    const { context, page } = await open_window({ tab_site_permissions: site('https://alpha.example', 'allow'), set_site_permission: [camera('block')] });
    try {
      await page.getByRole('button', { name: 'Side panel' }).click();
      const panel = page.getByRole('complementary', { name: 'Side panel' });
      await panel.getByRole('button', { name: 'https://alpha.example' }).waitFor();
      await page.getByRole('img', { name: 'Secure connection. Permissions set: Camera Allowed' }).waitFor();

      // The page goes to another origin in the same tab: its records are read, the old ones never shown meanwhile.
      await page.evaluate(() => window.__fake.defer('tab_site_permissions'));
      await clear_calls(page);
      await emit(page, 'tabs-changed', in_tab('https://beta.example/docs'));
      await wait_for_call(page, 'tab_site_permissions');
      assert.equal(await panel.getByRole('button', { name: 'https://alpha.example' }).count(), 0, 'the old origin is gone at once');
      assert.equal(await page.locator('.side-panel-label', { hasText: 'This site' }).count(), 0);
      await page.evaluate((answer) => window.__fake.resolve('tab_site_permissions', answer), site('https://beta.example'));
      await panel.getByRole('button', { name: 'https://beta.example' }).waitFor();
      await page.getByRole('img', { name: 'Secure connection' }).waitFor();

      await panel.getByRole('button', { name: 'Camera: Block' }).click();
      assert.deepEqual(await calls_of(page, 'set_site_permission'), [{ origin: 'https://beta.example', kind: 'camera', state: 'block' }]);
      await page.getByRole('img', { name: 'Secure connection. Permissions set: Camera Blocked' }).waitFor();

      // Another page of the same origin asks nothing again.
      await clear_calls(page);
      await emit(page, 'tabs-changed', in_tab('https://beta.example/other'));
      await page.waitForTimeout(300);
      assert.deepEqual(await calls_of(page, 'tab_site_permissions'), []);
      await screenshot(page, 'side-panel-this-site.png');
    } finally {
      await context.close();
    }
  });

  it('after a New Tab page, a typed address shows its site', async () => {
    const newtab = in_tab('quorvane//newtab', { kind: 'internal', route: 'newtab' });
    const { context, page } = await open_window({ get_tabs: newtab, tab_site_permissions: site(null) });
    try {
      await page.getByRole('button', { name: 'Side panel' }).click();
      const panel = page.getByRole('complementary', { name: 'Side panel' });
      await panel.getByText('New tab', { exact: true }).waitFor();
      assert.equal(await page.locator('.side-panel-label', { hasText: 'This site' }).count(), 0);
      await set_answer(page, 'tab_site_permissions', site('https://gamma.example', 'block'));
      await emit(page, 'tabs-changed', in_tab('https://gamma.example/'));
      await panel.getByRole('button', { name: 'https://gamma.example' }).waitFor();
      assert.equal(await panel.getByRole('button', { name: 'Camera: Block' }).getAttribute('aria-pressed'), 'true');
    } finally {
      await context.close();
    }
  });
});

describe('crash banner', () => {
  it('after an unclean run "Open history" hides the banner and opens one history tab', async () => {
    const { context, page } = await open_window({ previous_run: { outcome: 'unclean', version: '1.0.0' } });
    try {
      const banner = page.getByRole('status').filter({ hasText: 'did not close properly' });
      await banner.waitFor();
      await screenshot(page, 'crash-banner.png');
      await banner.getByRole('button', { name: 'Open history' }).click();
      assert.deepEqual(await calls_of(page, 'create_tab'), [{ url: 'quorvane//history' }]);
      assert.equal(await banner.count(), 0);
    } finally {
      await context.close();
    }
  });

  for (const outcome of ['clean', 'unknown']) {
    it(`after a run that ended "${outcome}" shows nothing`, async () => {
      const { context, page } = await open_window({ previous_run: { outcome, version: null } });
      try {
        assert.equal(await page.locator('.crash-banner').count(), 0);
      } finally {
        await context.close();
      }
    });
  }
});

describe('PDF bar', () => {
  it('shows "-" until get_zoom answers, the zoom_window answers after, and leaves with the PDF tab', async () => {
    const pdf = tab_view('tab-1', { title: 'report.pdf', url: 'http://127.0.0.1:8000/report.pdf', pdf: true, active: true });
    const { context, page } = await open_window({ zoom_window: 1.1, print_tab: null }, { deferred: ['get_zoom'] });
    try {
      await emit(page, 'tabs-changed', [pdf, TABS[1]]);
      const bar = page.locator('.pdf-bar');
      await bar.waitFor();
      assert.equal(await bar.locator('.pdf-bar-name').textContent(), 'report.pdf');
      assert.equal(await page.getByRole('button', { name: 'Zoom level', exact: true }).textContent(), '-');
      await page.evaluate(() => window.__fake.resolve('get_zoom', 1));
      await page.getByRole('button', { name: 'Zoom level 100%' }).waitFor();
      await screenshot(page, 'pdf-bar.png');

      await clear_calls(page);
      await page.getByRole('button', { name: 'Zoom in' }).click();
      await page.getByRole('button', { name: 'Zoom level 110%' }).waitFor();
      assert.deepEqual(await calls_of(page, 'zoom_window'), [{ direction: 'in' }]);
      assert.deepEqual(await calls_of(page, 'get_zoom'), [], 'the answer is the level');
      await page.getByRole('button', { name: 'Print' }).click();
      assert.deepEqual(await calls_of(page, 'print_tab'), [{ tabId: 'tab-1' }]);

      // A zoom key reads the level again once the window has zoomed, never before.
      await clear_calls(page);
      await page.evaluate(() => window.__fake.defer('zoom_window'));
      await page.locator('.pdf-bar-name').click();
      await page.keyboard.press('Control+=');
      await wait_for_call(page, 'zoom_window');
      await page.waitForTimeout(100);
      assert.deepEqual(await calls_of(page, 'get_zoom'), []);
      await page.evaluate(() => window.__fake.resolve('zoom_window', 1.25));
      await wait_for_call(page, 'get_zoom');

      await emit(page, 'tabs-changed', [{ ...pdf, active: false }, { ...TABS[1], active: true }]);
      assert.equal(await bar.count(), 0);
    } finally {
      await context.close();
    }
  });
});

describe('pages in the content frame', () => {
  const show = (page, target, url) => emit(page, 'tabs-changed', [tab_view('tab-1', { active: true, url, target })]);

  it('the not-found page names the address and opens each registered page from its eight buttons', async () => {
    const { context, page } = await open_window();
    try {
      await show(page, { kind: 'notfound', route: 'histroy' }, 'quorvane://histroy');
      await page.getByRole('heading', { name: 'Page not found' }).waitFor();
      assert.equal(await page.locator('.ip-description').textContent(), 'quorvane//histroy is not a registered browser page.');
      const buttons = page.locator('.ip-actions .zv-button');
      assert.deepEqual(await buttons.allTextContents(),
        ['New Tab', 'History', 'Bookmarks', 'Downloads', 'Settings', 'Mirravel ID', 'Page Source', "What's New"]);
      await settle(page);
      await screenshot(page, 'not-found.png');
      for (let index = 0; index < 8; index += 1) await buttons.nth(index).click();
      assert.deepEqual((await calls_of(page, 'create_tab')).map((args) => args.url), [
        'quorvane//newtab', 'quorvane//history', 'quorvane//bookmarks', 'quorvane//downloads',
        'quorvane//settings', 'quorvane//account', 'quorvane//viewsource', 'quorvane//whatsnew',
      ]);
      await show(page, { kind: 'notfound', route: '' }, 'quorvane://');
      await page.getByText('quorvane//… is not a registered browser page.').waitFor();
    } finally {
      await context.close();
    }
  });

  it('the failed page explains each reason, tries the address again and offers a new tab', async () => {
    const { context, page } = await open_window();
    try {
      for (const [reason, title, variant, alert_title] of [
        ['offline', 'Could not connect', 'info', 'What you can try'],
        ['notfound', 'Site not found', 'info', 'What you can try'],
        ['servererror', 'The site did not respond correctly', 'info', 'Details'],
        ['insecure', 'Your connection is not private', 'warning', 'What you can try'],
        ['crashed', 'This page stopped responding', 'info', 'What you can try'],
        ['unknown', 'This page could not be loaded', 'info', 'Details'],
        ['gremlins', 'This page could not be loaded', 'info', 'Details'],
      ]) {
        await show(page, { kind: 'failed', url: 'https://down.example/', reason }, 'https://down.example/');
        await page.getByRole('heading', { name: title }).waitFor();
        const alert = page.locator(`.zv-alert-${variant}`);
        assert.equal(await alert.locator('strong').textContent(), alert_title, reason);
        if (alert_title === 'Details') {
          assert.equal(await alert.locator('span').last().textContent(), await page.locator('.ip-description').textContent());
        }
      }
      await screenshot(page, 'failed-page.png');
      const frame = page.locator('.content-frame');
      await frame.getByRole('button', { name: 'New tab' }).click();
      await frame.getByRole('button', { name: 'Try again' }).click();
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [
        { tabId: 'tab-1', url: 'quorvane//newtab' },
        { tabId: 'tab-1', url: 'https://down.example/' },
      ]);
      await show(page, { kind: 'failed', url: '', reason: 'offline' }, '');
      await page.getByText('This address', { exact: true }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Try again' }).isDisabled(), true);
    } finally {
      await context.close();
    }
  });
});
