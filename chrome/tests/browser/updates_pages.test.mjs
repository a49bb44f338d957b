// The updates card of the Settings page and the What's New page in the built chrome against the fake
// bridge: the card follows "update-changed", and both look finished in the light and the dark theme.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { calls_of, emit, open_chrome, ready_window, screenshot, set_answer, tab_view, use_browser, wait_for_call } from './harness.mjs';

use_browser();

function internal_tab(route) {
  return tab_view('tab-1', { title: route, url: `quorvane//${route}`, active: true, target: { kind: 'internal', route } });
}

async function open_page(route, extra = {}, options = {}) {
  const opened = await open_chrome({ answers: ready_window([internal_tab(route)], { navigate_tab: null, create_tab: null, ...extra }), ...options });
  await opened.page.locator('.ip-page').first().waitFor();
  await wait_for_call(opened.page, 'permission_prompts');
  return opened;
}

function update_state(status, more = {}) {
  return { currentVersion: '1.0.0-preview.9', channel: 'preview', autoCheck: true, checking: false, lastChecked: null, status, ...more };
}

const AVAILABLE = { kind: 'available', version: '1.0.1', notes: 'Faster tabs', released: '2026-12-01', signed: true, installable: true, reboot: true };

const NOTES = {
  version: '1.0.0-preview.9',
  notesVersion: '1.0.0-preview.8',
  released: '2026-10-23',
  name: 'The one with journeys',
  summary: 'History that follows you across links, tab groups, and a first-run setup that gets the browser out of your way.',
  patch: true,
  sections: ['sparkles', 'user', 'history', 'tabs', 'bookmark', 'form', 'zap', 'layout', 'wand', 'unknown'].map((icon, index) => ({
    title: `Section ${index + 1}`, blurb: `The ${icon} section.`, icon, items: ['One thing changed.', 'Another thing changed as well.'],
  })),
};

describe('updates card', () => {
  it('reads the state again on "update-changed" and looks finished in both themes', async () => {
    for (const theme of ['light', 'dark']) {
      const { context, page } = await open_page('settings', {
        get_download_dir: null,
        permission_sites: [],
        get_update_state: update_state({ kind: 'unknown' }, { checking: true }),
      }, { theme });
      try {
        await page.getByRole('button', { name: 'Checking…' }).waitFor();
        assert.equal(await page.getByRole('button', { name: 'Checking…' }).isDisabled(), true);
        await set_answer(page, 'get_update_state', update_state(AVAILABLE));
        await emit(page, 'update-changed');
        await page.getByRole('button', { name: 'Install 1.0.1' }).waitFor();
        assert.match(await page.getByRole('status').textContent(), /Version 1\.0\.1 is available - published .+\. Applying it will ask you to restart the browser\./);
        await set_answer(page, 'install_update', { __error: 'artifact signature refused: the signature does not verify' });
        await page.getByRole('button', { name: 'Install 1.0.1' }).click();
        await page.locator('.up-error').waitFor();
        assert.deepEqual(await calls_of(page, 'install_update'), [{}]);
        await page.locator('#settings-about').scrollIntoViewIfNeeded();
        await page.waitForTimeout(400);
        await screenshot(page, `updates-card-${theme}.png`);
      } finally {
        await context.close();
      }
    }
  });
});

describe("What's New page", () => {
  it('marks the notes seen once and looks finished in both themes', async () => {
    for (const theme of ['light', 'dark']) {
      const { context, page } = await open_page('whatsnew', {
        whats_new_release: NOTES,
        whats_new_state: { currentVersion: '1.0.0-preview.9', notesVersion: '1.0.0-preview.8', seenVersion: null, updated: false, unseen: true },
        mark_whats_new_seen: { currentVersion: '1.0.0-preview.9', notesVersion: '1.0.0-preview.8', seenVersion: '1.0.0-preview.8', updated: false, unseen: false },
      }, { theme });
      try {
        await page.locator('.wn-card').nth(9).waitFor();
        await wait_for_call(page, 'mark_whats_new_seen');
        assert.equal((await calls_of(page, 'mark_whats_new_seen')).length, 1);
        assert.equal(await page.locator('.wn-card-wrap').nth(9).evaluate((node) => node.style.animationDelay), '360ms');
        await page.waitForTimeout(900);
        await screenshot(page, `whats-new-${theme}.png`);
      } finally {
        await context.close();
      }
    }
  });
});
