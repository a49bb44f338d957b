// The download shelf in the toolbar and the Downloads page in a real browser engine against the
// fake bridge: the shelf follows "downloads-changed", a chip opens the page, the page's buttons send
// their commands and show a refusal as the notice.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { calls_of, emit, open_chrome, ready_window, screenshot, set_answer, tab_view, use_browser, wait_for_call } from './harness.mjs';

use_browser();

const NOW = Date.now();

function record(id, fields = {}) {
  return {
    id, url: `https://files.example/${id}`, fileName: `report-${id}.pdf`, path: `/home/user/Downloads/report-${id}.pdf`,
    startedAt: NOW - 60_000, finishedAt: null, state: 'running', received: null, total: null, speed: null, failure: null, ...fields,
  };
}

describe('download shelf', () => {
  it('follows the list, counts what does not fit, and a chip opens the Downloads page', async () => {
    const web = tab_view('tab-1', { title: 'Files', url: 'https://files.example/', active: true });
    const { context, page, problems } = await open_chrome({ answers: ready_window([web], { create_tab: null }) });
    try {
      await wait_for_call(page, 'get_downloads');
      assert.equal(await page.locator('.dl-shelf').count(), 0);
      await set_answer(page, 'get_downloads', [
        record(1, { received: 1048576, total: 4194304, speed: 524288 }),
        record(2, { state: 'paused', received: 10, total: 100 }),
        record(3),
      ]);
      await emit(page, 'downloads-changed');
      await page.locator('.dl-chip').nth(1).waitFor();
      assert.equal(await page.locator('.dl-chip').count(), 2);
      assert.equal(await page.locator('.dl-chip-detail').first().textContent(), '1.0 MB of 4.0 MB · 512 KB/s · 6s left');
      assert.equal(await page.locator('.dl-chip-detail').nth(1).textContent(), 'Paused');
      assert.equal(await page.getByRole('button', { name: '+1 more' }).count(), 1);
      const chip = await page.locator('.dl-chip').first().boundingBox();
      const address = await page.locator('.toolbar-end').boundingBox();
      assert.ok(chip.x >= address.x - 1, 'the shelf sits in the toolbar\'s end group');
      await screenshot(page, 'download-shelf.png');
      await page.locator('.dl-chip').first().click();
      await wait_for_call(page, 'create_tab');
      assert.deepEqual(await calls_of(page, 'create_tab'), [{ url: 'quorvane//downloads' }]);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});

describe('downloads page', () => {
  const page_tab = () => tab_view('tab-1', { title: 'Downloads', url: 'quorvane//downloads', active: true, target: { kind: 'internal', route: 'downloads' } });

  it('sends each row action and shows a failed reveal or cancel as the notice', async () => {
    const { context, page, problems } = await open_chrome({
      answers: ready_window([page_tab()], {
        get_downloads: [record(1, { state: 'done', received: 5, total: 5, finishedAt: NOW }), record(2, { received: 5, total: 10 })],
        control_download: { __error: 'unknown download' },
        reveal_download: { __error: 'could not open the folder: no program for folders' },
        open_download: null,
        remove_download: true,
      }),
    });
    try {
      await page.getByRole('button', { name: 'Cancel report-2.pdf' }).waitFor();
      assert.equal(await page.getByRole('button', { name: /^(Pause|Resume) / }).count(), 0);
      await page.getByRole('button', { name: 'Show report-1.pdf in folder' }).click();
      await page.locator('.dl-notice').getByText('could not open the folder: no program for folders').waitFor();
      assert.deepEqual(await calls_of(page, 'reveal_download'), [{ id: 1 }]);
      await page.getByRole('button', { name: 'Cancel report-2.pdf' }).click();
      await page.locator('.dl-notice').getByText('unknown download').waitFor();
      assert.deepEqual(await calls_of(page, 'control_download'), [{ id: 2, action: 'cancel' }]);
      await page.locator('.dl-row button.store-row-main').click();
      await wait_for_call(page, 'open_download');
      assert.deepEqual(await calls_of(page, 'open_download'), [{ id: 1 }]);
      await page.getByRole('button', { name: 'Remove report-1.pdf from this list' }).click();
      await wait_for_call(page, 'remove_download');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('keeps every text and button of a row clear of the others at every width', async () => {
    const long_name = 'quarterly-report-with-a-rather-long-file-name-for-the-archive-2026.tar.gz';
    const rows = [
      record(1, { state: 'done', received: 5, total: 5, finishedAt: NOW }),
      record(2, { state: 'failed', failure: 'the connection was lost', received: 500_000, total: 2_000_000, finishedAt: NOW }),
      record(3, { fileName: long_name, url: `https://files.example/a/very/long/path/${long_name}`, received: 123_456_789, total: 987_654_321, speed: 1_234_567 }),
    ];
    for (const width of [480, 720, 1100, 1600]) {
      const { context, page, problems } = await open_chrome({ size: { width, height: 720 }, answers: ready_window([page_tab()], { get_downloads: rows }) });
      try {
        await page.locator('.dl-row').nth(2).waitFor();
        await page.locator('.dl-progress-text').getByText(/left$/).waitFor();
        const clashes = await page.evaluate(() => {
          const parts = '.store-row-title, .store-row-url, .dl-progress-track, .dl-progress-text, .dl-failure, .store-row-when, .zv-badge, .dl-action';
          const found = [];
          for (const row of document.querySelectorAll('.dl-row')) {
            const edge = row.getBoundingClientRect();
            const boxes = [...row.querySelectorAll(parts)].map((element) => [element, element.getBoundingClientRect()]);
            for (const [element, box] of boxes) {
              if (box.left < edge.left - 0.5 || box.right > edge.right + 0.5) found.push(`${element.className} leaves its row`);
              if (element.scrollWidth > element.clientWidth + 1 && !element.matches('.store-row-title, .store-row-url')) {
                found.push(`${element.className} is cut`);
              }
            }
            for (let i = 0; i < boxes.length; i += 1) {
              for (let j = i + 1; j < boxes.length; j += 1) {
                const [a, one] = boxes[i];
                const [b, two] = boxes[j];
                if (a.contains(b) || b.contains(a)) continue;
                const across = Math.min(one.right, two.right) - Math.max(one.left, two.left);
                const down = Math.min(one.bottom, two.bottom) - Math.max(one.top, two.top);
                if (across > 0.5 && down > 0.5) found.push(`${a.className} over ${b.className}`);
              }
            }
          }
          return found;
        });
        assert.deepEqual(clashes, [], `at ${width} px`);
        if (width === 480 || width === 1600) await screenshot(page, `downloads-page-${width}.png`);
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    }
  });
});
