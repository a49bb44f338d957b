// The tab search panel in the real chrome: Ctrl+Shift+A opens it over the page with freshly read lists,
// typing filters open and closed tabs, Enter brings an open tab up or opens a closed one again.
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
  tab_view('tab-2', { title: 'Node streams', url: 'https://nodejs.example/streams' }),
];

const open_entry = (id, window, title, url, extra = {}) => ({
  id, window, windowIsPrivate: false, title, url, active: false, pinned: false, audio: false, muted: false, windowIndex: 0, ...extra,
});

const OPEN = [
  open_entry('tab-1', 'main', 'Alpha', 'https://alpha.example/', { active: true }),
  open_entry('tab-2', 'main', 'Node streams', 'https://nodejs.example/streams', { audio: true }),
  open_entry('tab-7', 'window-3', 'Node basics', 'https://nodejs.example/basics', { windowIndex: 1 }),
];
const CLOSED = [{ url: 'https://nodejs.example/old', title: 'Node old', closed_at: 5, favicon: null, pinned: false, index: 0 }];

async function open_window() {
  const opened = await open_chrome({
    answers: ready_window(TABS, { get_open_tabs: OPEN, get_closed_tabs: CLOSED, focus_tab: null, create_tab: null, focus_page: true, stop_tab: null }),
  });
  await opened.page.getByRole('tab', { name: /Node streams/ }).waitFor();
  await clear_calls(opened.page);
  return opened;
}

async function open_panel(page) {
  await page.keyboard.press('Control+Shift+A');
  await page.locator('.tab-search.is-open').waitFor();
  await page.waitForFunction(() => document.activeElement?.classList.contains('tab-search-input'));
  await wait_for_call(page, 'get_open_tabs');
  await wait_for_call(page, 'get_closed_tabs');
}

function rows(page) {
  return page.locator('.tab-search-row').evaluateAll((elements) =>
    elements.map((row) => `${row.classList.contains('is-selected') ? '>' : ' '}${row.querySelector('.tab-search-title').textContent}|${row.querySelector('.tab-search-window').textContent}`));
}

describe('tab search', () => {
  it('lists open tabs of every window, this window first; a query adds closed tabs; Enter focuses the tab', async () => {
    const { context, page } = await open_window();
    try {
      await open_panel(page);
      assert.deepEqual(await rows(page), ['>Alpha|This window', ' Node streams|This window', ' Node basics|Window 2']);
      assert.equal(await page.locator('.tab-search-count').textContent(), '3 tabs');

      await page.keyboard.type('node');
      assert.deepEqual(await rows(page), ['>Node streams|This window', ' Node basics|Window 2', ' Node old|Closed']);
      assert.equal(await page.locator('.tab-search-row').first().locator('mark').first().textContent(), 'Node');
      await screenshot(page, 'tab-search-panel.png');

      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      assert.deepEqual(await calls_of(page, 'focus_tab'), [{ tabId: 'tab-7' }]);
      await page.locator('.tab-search:not(.is-open)').waitFor({ state: 'attached' });
    } finally {
      await context.close();
    }
  });

  it('Escape keeps the query; opening again reads the lists afresh; a closed row opens a new tab', async () => {
    const { context, page } = await open_window();
    try {
      await open_panel(page);
      await page.keyboard.type('old');
      await page.keyboard.press('Escape');
      await page.locator('.tab-search:not(.is-open)').waitFor({ state: 'attached' });

      await set_answer(page, 'get_closed_tabs', []);
      await clear_calls(page);
      await open_panel(page);
      assert.equal(await page.locator('.tab-search-input').inputValue(), 'old');
      await page.locator('.tab-search-empty').waitFor();
      assert.equal(await page.locator('.tab-search-empty').textContent(), 'No open tab or recently closed tab matches “old”.');
      await page.keyboard.press('Escape');

      await set_answer(page, 'get_closed_tabs', CLOSED);
      await open_panel(page);
      await page.locator('.tab-search-row').first().click();
      assert.deepEqual(await calls_of(page, 'create_tab'), [{ url: 'https://nodejs.example/old' }]);
    } finally {
      await context.close();
    }
  });

  it('opened by a key in the page, it gives the keyboard back to the page when it closes; opened in the chrome, to the chrome', async () => {
    const { context, page } = await open_window();
    try {
      await emit(page, 'shortcut', 'tab-search');
      await page.locator('.tab-search.is-open').waitFor();
      await page.waitForFunction(() => document.activeElement?.classList.contains('tab-search-input'));
      await page.keyboard.press('Escape');
      await wait_for_call(page, 'focus_page');
      assert.deepEqual(await calls_of(page, 'focus_page'), [{ tabId: 'tab-1' }]);
      assert.equal(await page.evaluate(() => document.activeElement === document.body), true, 'the closed field holds no focus');

      // From the chrome's own key, the field that had the keys gets them back, and Escape then reaches the page's stop.
      await clear_calls(page);
      await page.getByRole('button', { name: 'Side panel' }).focus();
      await open_panel(page);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Side panel');
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press('Escape');
      await wait_for_call(page, 'stop_tab');
      assert.deepEqual(await calls_of(page, 'focus_page'), []);
    } finally {
      await context.close();
    }
  });
});
