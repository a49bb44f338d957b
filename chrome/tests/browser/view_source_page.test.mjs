// The view-source page drawn in the content frame against the fake bridge: a page's markup, even a
// hostile one and a large one, shows as text and runs nothing.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { open_chrome, ready_window, screenshot, tab_view, use_browser, wait_for_call } from './harness.mjs';

use_browser();

const HOSTILE_TITLE = '<img src=x onerror=alert(1)>';

function view_source_tab(title = 'Page Source') {
  return tab_view('tab-2', { title, url: 'quorvane//viewsource', active: true, target: { kind: 'internal', route: 'viewsource' } });
}

async function open_source(answer, title) {
  const opened = await open_chrome({ answers: ready_window([view_source_tab(title)], { view_source_for: answer }) });
  await wait_for_call(opened.page, 'view_source_for');
  return opened;
}

describe('view-source page', () => {
  it('shows hostile markup as text and runs none of it', async () => {
    const source = '<!DOCTYPE html>\n<!-- Saved by Quorvane from the live page. -->\n<!-- Title: &lt;img src=x onerror=alert(1)&gt; -->\n'
      + `<html><head><title>${HOSTILE_TITLE}</title></head><body><img src=x onerror="window.__ran=1"><script>window.__ran=2</script><b>bold?</b></body></html>`;
    const { context, page } = await open_source({ source, from: 'http://127.0.0.1:9/hostile.html' }, HOSTILE_TITLE);
    try {
      const dialogs = [];
      page.on('dialog', (dialog) => {
        dialogs.push(dialog.message());
        dialog.dismiss();
      });
      const block = page.getByLabel('Page source');
      await block.waitFor();
      assert.equal(await block.textContent(), source);
      assert.equal(await block.locator('img, script, b').count(), 0);
      assert.equal(await page.evaluate(() => window.__ran), undefined);
      // The tab strip shows the hostile title as its text too.
      assert.equal(await page.locator('.tab-title').first().textContent(), HOSTILE_TITLE);
      await page.getByText('http://127.0.0.1:9/hostile.html').waitFor();
      await screenshot(page, 'view-source-hostile.png');
      assert.deepEqual(dialogs, []);
    } finally {
      await context.close();
    }
  });

  it('shows a source of several megabytes whole', async () => {
    const line = '<div class="row">&lt;not a tag&gt; &amp; text</div>\n';
    const source = line.repeat(Math.ceil((3 * 1024 * 1024) / line.length));
    const { context, page } = await open_source({ source, from: '' });
    try {
      const block = page.getByLabel('Page source');
      await block.waitFor();
      assert.equal(await block.evaluate((element) => element.textContent.length), source.length);
      assert.equal(await block.locator('div').count(), 0);
      await page.getByText('The source of the page you were viewing.').waitFor();
    } finally {
      await context.close();
    }
  });

  it('says so when the source is no longer held', async () => {
    const { context, page } = await open_source(null);
    try {
      await page.getByText("This tab's source is no longer held.").waitFor();
      await screenshot(page, 'view-source-not-held.png');
    } finally {
      await context.close();
    }
  });
});
