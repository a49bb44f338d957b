// The bookmark bar under the toolbar and the Bookmarks page in Chromium against the fake bridge: what
// the bar shows and sends, and drags on the page with the real pointer.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { calls_of, clear_calls, open_chrome, ready_window, screenshot, SETTINGS, tab_view, use_browser, wait_for_call } from './harness.mjs';

use_browser();

const folder = (id, name, parent = null) => ({ id, name, parent, added_at: 1, position: 0 });
const bookmark = (id, title, folder_id = null) =>
  ({ id, url: `https://${id}.example/`, title, added_at: 1_700_000_000_000, folder: folder_id, position: id });

describe('bookmark bar', () => {
  it('shows under the toolbar while the setting is on, and a bookmark opens in the active tab', async () => {
    const tab = tab_view('tab-1', { active: true });
    const { context, page } = await open_chrome({
      answers: ready_window([tab], {
        get_browser_settings: { ...SETTINGS, showBookmarksBar: true },
        get_bookmarks: [bookmark(10, '<b>Docs</b>'), bookmark(11, 'In work', 1)],
        get_bookmark_folders: [folder(1, 'Work')],
        navigate_tab: null,
      }),
    });
    try {
      await page.locator('.bookmark-bar.is-open .bookmark-bar-item').first().waitFor();
      const toolbar = await page.locator('.toolbar').boundingBox();
      const bar = await page.locator('.bookmark-bar').boundingBox();
      assert.ok(bar.y >= toolbar.y + toolbar.height - 1, 'the bar sits under the toolbar');
      assert.deepEqual(await page.locator('.bookmark-bar-label').allTextContents(), ['Work', '<b>Docs</b>']);
      await screenshot(page, 'bookmark-bar.png');
      await clear_calls(page);
      await page.getByRole('button', { name: '<b>Docs</b>' }).click();
      await wait_for_call(page, 'navigate_tab');
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-1', url: 'https://10.example/' }]);
    } finally {
      await context.close();
    }
  });
});

describe('bookmark bar with more than fits', () => {
  const many = Array.from({ length: 32 }, (_, index) => bookmark(100 + index, `Bookmark number ${index + 1} with a fairly long title`));

  /** The bar's visible items and those behind the overflow button, each as [label, cut]. */
  const shown = (page) => page.evaluate(() => {
    const row = document.querySelector('.bookmark-bar-items').getBoundingClientRect();
    return [...document.querySelectorAll('.bookmark-bar-items .bookmark-bar-item:not(.is-overflowing)')].map((item) => {
      const label = item.querySelector('.bookmark-bar-label');
      const box = item.getBoundingClientRect();
      return { text: label.textContent, inside: box.left >= row.left - 0.5 && box.right <= row.right + 0.5,
        clipped: label.scrollWidth > label.clientWidth, ellipsis: getComputedStyle(label).textOverflow === 'ellipsis' };
    });
  });

  it('every bookmark is reachable: whole items in the row, the rest behind the overflow button', async () => {
    const tab = tab_view('tab-1', { active: true });
    const { context, page } = await open_chrome({
      answers: ready_window([tab], {
        get_browser_settings: { ...SETTINGS, showBookmarksBar: true },
        get_bookmarks: many,
        navigate_tab: null,
      }),
    });
    try {
      await page.locator('.bookmark-bar.is-open .bookmark-bar-item').first().waitFor();
      const more = page.locator('.bookmark-bar-more-button');
      await more.waitFor();
      let visible = await shown(page);
      assert.ok(visible.length > 0 && visible.length < 32, `some fit: ${visible.length}`);
      for (const item of visible) {
        assert.ok(item.inside, `${item.text} lies whole inside the row`);
        assert.ok(!item.clipped || item.ellipsis, `${item.text} is cut only with an ellipsis`);
      }
      assert.equal(await more.getAttribute('aria-label'), `${32 - visible.length} more bookmarks`);

      await more.click();
      const rest = page.locator('.bookmark-bar-more .bookmark-bar-item');
      await rest.first().waitFor();
      const behind = await rest.locator('.bookmark-bar-label').allTextContents();
      assert.deepEqual([...visible.map((item) => item.text), ...behind], many.map((entry) => entry.title), 'all of them, in order');
      await screenshot(page, 'bookmark-bar-overflow.png');
      await clear_calls(page);
      await rest.last().click();
      await wait_for_call(page, 'navigate_tab');
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-1', url: 'https://131.example/' }]);
      assert.equal(await page.locator('.bookmark-bar-more').count(), 0, 'a choice folds the rest away');

      // A narrower window moves more behind the button; a wider one brings them back.
      await page.setViewportSize({ width: 700, height: 720 });
      await page.waitForFunction((count) => document.querySelectorAll('.bookmark-bar-items .bookmark-bar-item:not(.is-overflowing)').length < count, visible.length);
      visible = await shown(page);
      assert.ok(visible.every((item) => item.inside), 'whole items only after narrowing');
      await page.setViewportSize({ width: 1600, height: 720 });
      await page.waitForFunction((count) => document.querySelectorAll('.bookmark-bar-items .bookmark-bar-item:not(.is-overflowing)').length > count, visible.length);
    } finally {
      await context.close();
    }
  });
});

describe('bookmarks page', () => {
  const internal_tab = tab_view('tab-1', { title: 'Bookmarks', url: 'quorvane//bookmarks', active: true, target: { kind: 'internal', route: 'bookmarks' } });

  it('a drag reorders among the rows, and a drop on a folder row moves into it', async () => {
    const { context, page } = await open_chrome({
      answers: ready_window([internal_tab], {
        get_bookmarks: [bookmark(10, 'Alpha'), bookmark(11, 'Beta'), bookmark(12, 'Gamma')],
        get_bookmark_folders: [folder(1, 'Work')],
        reorder_bookmark: true,
        move_bookmark: true,
        navigate_tab: null,
      }),
    });
    try {
      await page.locator('li[data-bookmark-id]').first().waitFor();
      await screenshot(page, 'bookmarks-page.png');
      await clear_calls(page);
      // Gamma dropped on the upper half of Alpha's row: slot 1 (the folder row above it), index 0.
      const gamma = await page.locator('li[data-bookmark-id="12"] .store-row-when').boundingBox();
      const alpha = await page.locator('li[data-bookmark-id="10"]').boundingBox();
      await page.mouse.move(gamma.x + 5, gamma.y + 5);
      await page.mouse.down();
      await page.mouse.move(gamma.x + 5, alpha.y + 4, { steps: 12 });
      await page.mouse.up();
      await wait_for_call(page, 'reorder_bookmark');
      assert.deepEqual(await calls_of(page, 'reorder_bookmark'), [{ id: 12, index: 0 }]);

      await page.locator('li[data-bookmark-id="11"]').dragTo(page.locator('.bm-folder-row .store-row-main'));
      await wait_for_call(page, 'move_bookmark');
      assert.deepEqual(await calls_of(page, 'move_bookmark'), [{ id: 11, folder: 1 }]);
      assert.deepEqual(await calls_of(page, 'reorder_bookmark'), [{ id: 12, index: 0 }], 'no reorder after a folder drop');
    } finally {
      await context.close();
    }
  });
});
