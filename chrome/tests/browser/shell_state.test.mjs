// What the shell reads when it mounts, the ready handshake, and how it follows native events.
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
  tab_view('tab-1', { title: 'Example Domain', active: true }),
  tab_view('tab-2', { title: 'Second page', url: 'https://second.example/a' }),
];

async function tab_names(page) {
  return page.getByRole('tab').evaluateAll((tabs) => tabs.map((tab) => tab.querySelector('.tab-title').textContent));
}

describe('mount', () => {
  it('reads the window in order, reports the chrome height, then runs the ready step and reads the tabs again', async () => {
    const { context, page, problems } = await open_chrome({ answers: ready_window(TABS) });
    try {
      await page.getByRole('tab', { name: /Second page/ }).waitFor();
      await wait_for_call(page, 'browser_ui_ready');
      await wait_for_call(page, 'get_tabs', 2);
      const sent = (await calls(page)).map((call) => call.command);
      assert.deepEqual(sent.slice(0, 12), [
        'account_status',
        'whats_new_state',
        'window_info',
        'get_tabs',
        'set_chrome_height',
        'bui_complete',
        'get_bookmarks',
        'get_bookmark_folders',
        'get_downloads',
        'get_browser_settings',
        'previous_run',
        'permission_prompts',
      ]);
      assert.ok(sent.indexOf('browser_ui_ready') < sent.lastIndexOf('get_tabs'));
      assert.equal(sent.filter((name) => name === 'browser_ui_ready').length, 1);
      // Tab bar (40) and toolbar (48); fractions would be kept.
      assert.deepEqual((await calls_of(page, 'set_chrome_height'))[0], { height: 88 });
      assert.deepEqual(await calls_of(page, 'tab_site_permissions'), [{ tabId: 'tab-1' }]);
      assert.deepEqual(await tab_names(page), ['Example Domain', 'Second page']);
      assert.equal(await page.getByRole('tab', { selected: true }).getAttribute('data-tab-id'), 'tab-1');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('redraws from every "tabs-changed" list, keeping the active tab when a list has none', async () => {
    const { context, page } = await open_chrome({ answers: ready_window(TABS) });
    try {
      await page.getByRole('tab', { name: /Second page/ }).waitFor();
      await emit(page, 'tabs-changed', [
        tab_view('tab-2', { title: 'Second page', url: 'https://second.example/a', active: true }),
        tab_view('tab-3', { title: 'Third', url: 'http://third.example/', loading: true }),
        tab_view('tab-4', { title: '<b>not markup</b>', url: 'https://x.example/' }),
      ]);
      assert.deepEqual(await tab_names(page), ['Second page', 'Loading…', '<b>not markup</b>']);
      assert.equal(await page.locator('.tab b').count(), 0, 'page titles are text, never markup');
      assert.equal(await page.getByRole('tab', { selected: true }).getAttribute('data-tab-id'), 'tab-2');
      assert.equal(await page.getByRole('button', { name: 'Edit address: https://second.example/a' }).count(), 1);

      await emit(page, 'tabs-changed', [tab_view('tab-3', { url: 'http://third.example/' })]);
      assert.equal(await page.getByRole('tab', { selected: true }).count(), 0);
      assert.equal(await page.getByRole('button', { name: 'Back' }).isDisabled(), true);

      await emit(page, 'tabs-changed', [tab_view('tab-3', { url: 'http://third.example/', active: true, loading: true })]);
      assert.equal(await page.getByRole('button', { name: 'Stop' }).count(), 1);
      assert.equal(await page.getByRole('button', { name: 'Reload' }).count(), 0);
      assert.equal(await page.locator('.address-bar.is-loading').count(), 1);
      assert.equal(await page.getByRole('img', { name: 'Not secure' }).count(), 1);
    } finally {
      await context.close();
    }
  });

  it('draws an internal page, the not-found page and the failed page in the content frame', async () => {
    const { context, page } = await open_chrome({ answers: ready_window(TABS) });
    try {
      await page.getByRole('tab', { name: /Second page/ }).waitFor();
      const show = (target, url) => emit(page, 'tabs-changed', [tab_view('tab-1', { active: true, url, target })]);
      await show({ kind: 'internal', route: 'history' }, 'quorvane://history');
      await page.getByRole('heading', { name: 'History' }).waitFor();
      assert.equal(await page.getByRole('button', { name: /Bookmark this page/ }).isDisabled(), true);
      await show({ kind: 'notfound', route: 'nowhere' }, 'quorvane://nowhere');
      await page.getByRole('heading', { name: 'Page not found' }).waitFor();
      assert.equal(await page.locator('.ip-actions .zv-button').count(), 8);
      await clear_calls(page);
      await page.getByRole('button', { name: 'Settings' }).click();
      assert.deepEqual(await calls_of(page, 'create_tab'), [{ url: 'quorvane//settings' }]);
      await show({ kind: 'failed', url: 'https://down.example/', reason: 'offline' }, 'https://down.example/');
      await page.getByRole('heading', { name: 'Could not connect' }).waitFor();
      await clear_calls(page);
      await page.getByRole('button', { name: 'Try again' }).click();
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-1', url: 'https://down.example/' }]);
      await show({ kind: 'web', url: 'https://example.com/' }, 'https://example.com/');
      assert.equal(await page.locator('.content-frame').evaluate((frame) => frame.childElementCount), 0);
    } finally {
      await context.close();
    }
  });
});

describe('ready handshake', () => {
  it('on a first run waits for "bui-completed" and runs once, however often the completion arrives', async () => {
    const { context, page } = await open_chrome({ answers: ready_window(TABS, { bui_complete: false }) });
    try {
      await wait_for_call(page, 'permission_prompts');
      await page.waitForTimeout(100);
      assert.equal((await calls_of(page, 'browser_ui_ready')).length, 0);
      await emit(page, 'bui-completed');
      await emit(page, 'bui-completed');
      await wait_for_call(page, 'get_tabs', 2);
      await page.waitForTimeout(100);
      assert.equal((await calls_of(page, 'browser_ui_ready')).length, 1);
    } finally {
      await context.close();
    }
  });

  it('runs once when "bui-completed" arrives while bui_complete\'s true answer is on its way', async () => {
    const { context, page } = await open_chrome({ answers: ready_window(TABS), deferred: ['bui_complete'] });
    try {
      await wait_for_call(page, 'bui_complete');
      assert.equal(await page.evaluate(() => window.__fake.listener_count('bui-completed')), 1,
        'the listener is in place before bui_complete is asked');
      await emit(page, 'bui-completed');
      await page.evaluate(() => window.__fake.resolve('bui_complete', true));
      await wait_for_call(page, 'get_tabs', 2);
      await page.waitForTimeout(100);
      assert.equal((await calls_of(page, 'browser_ui_ready')).length, 1);
    } finally {
      await context.close();
    }
  });

  it('reads the tabs only after browser_ui_ready has answered', async () => {
    const { context, page } = await open_chrome({ answers: ready_window(TABS), deferred: ['browser_ui_ready'] });
    try {
      await wait_for_call(page, 'browser_ui_ready');
      await page.waitForTimeout(100);
      assert.equal((await calls_of(page, 'get_tabs')).length, 1);
      await page.evaluate(() => window.__fake.resolve('browser_ui_ready', 'restored'));
      await wait_for_call(page, 'get_tabs', 2);
    } finally {
      await context.close();
    }
  });
});

describe('events', () => {
  it('opens a page\'s popup in a new tab: paths on the active tab\'s site, other schemes dropped', async () => {
    const { context, page, console_errors } = await open_chrome({
      answers: ready_window([tab_view('tab-1', { url: 'https://a.example/p/q', active: true })], { create_tab: null }),
    });
    try {
      await page.getByRole('tab').waitFor();
      await emit(page, 'popup-requested', { url: '/b?x=1', predecessorVisitId: 41 });
      await emit(page, 'popup-requested', { url: 'https://b.example/', predecessorVisitId: null });
      await emit(page, 'popup-requested', { url: 'javascript:alert(1)', predecessorVisitId: 3 });
      assert.deepEqual(await calls_of(page, 'create_tab'), [
        { url: 'https://a.example/b?x=1', predecessorVisitId: 41 },
        { url: 'https://b.example/' },
      ]);
      assert.ok(console_errors.some((line) => line.startsWith('[POPUP] dropped')));
    } finally {
      await context.close();
    }
  });

  it('runs the actions the "shortcut" event names and ignores the others', async () => {
    const { context, page } = await open_chrome({ answers: ready_window(TABS, { create_window: 'window-3', reload_tab: null }) });
    try {
      await page.getByRole('tab', { name: /Second page/ }).waitFor();
      await clear_calls(page);
      await emit(page, 'shortcut', 'new-window');
      await emit(page, 'shortcut', 'context');
      await emit(page, 'shortcut', 'no-such-action');
      await emit(page, 'shortcut', 'reload');
      assert.deepEqual((await calls(page)).map((call) => [call.command, call.args]), [
        ['create_window', {}],
        ['reload_tab', { tabId: 'tab-1' }],
      ]);
    } finally {
      await context.close();
    }
  });

  it('re-reads bookmarks, settings and permissions on their events; the star follows the bookmarks', async () => {
    const { context, page } = await open_chrome({ answers: ready_window(TABS) });
    try {
      const star = page.getByRole('button', { name: 'Bookmark this page' });
      await star.waitFor();
      await set_answer(page, 'get_bookmarks', [{ id: 5, url: 'https://example.com/', title: 'E', added_at: 1, folder: null, position: 0 }]);
      await emit(page, 'bookmarks-changed');
      await page.getByRole('button', { name: 'Remove bookmark' }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Remove bookmark' }).getAttribute('aria-pressed'), 'true');
      await clear_calls(page);
      await emit(page, 'permission-changed');
      await wait_for_call(page, 'tab_site_permissions');
      assert.deepEqual((await calls(page)).map((call) => call.command).sort(), ['permission_prompts', 'tab_site_permissions']);
    } finally {
      await context.close();
    }
  });
});

describe('auto-hide chrome', () => {
  it('folds to the reveal strip and unfolds while the pointer is over the chrome', async () => {
    const { context, page } = await open_chrome({
      answers: ready_window(TABS, { get_browser_settings: { chromeBehaviour: 'autoHide', showBookmarksBar: false, searchEngine: 'google', searchEngines: [] } }),
    });
    try {
      await page.locator('.chrome-region.is-autohide').waitFor();
      await page.mouse.move(500, 400);
      await page.waitForFunction(() => window.__fake.calls.some((call) => call.command === 'set_chrome_height' && call.args.height === 6));
      assert.equal(await page.locator('.chrome-track.is-collapsed').count(), 1);
      await page.mouse.move(500, 10);
      await page.waitForFunction(() => window.__fake.calls.filter((call) => call.command === 'set_chrome_height').at(-1).args.height === 94);
      assert.equal(await page.locator('.chrome-track.is-collapsed').count(), 0);
    } finally {
      await context.close();
    }
  });
});
