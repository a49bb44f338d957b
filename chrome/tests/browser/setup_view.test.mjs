// The first-run view of the window "setup" against the fake bridge: its four steps in order, the
// choices it writes, the import, and the finish.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { calls, clear_calls, open_chrome, screenshot, SETTINGS, use_browser, wait_for_call } from './harness.mjs';

use_browser();

const SIZE = { width: 900, height: 660 };

function open_setup(answers = {}, options = {}) {
  return open_chrome({ label: 'setup', size: SIZE, answers: { get_browser_settings: SETTINGS, ...answers }, ...options });
}

const progress = (page) => page.locator('.bui-progress').getAttribute('aria-label');

describe('first-run view', () => {
  it('walks welcome, tour, essentials and ready in order, writes the choices and ends in complete_bui', async () => {
    const answers = {
      set_search_engine: { ...SETTINGS, searchEngine: 'duckDuckGo' },
      set_startup: { ...SETTINGS, searchEngine: 'duckDuckGo', startup: 'newTab' },
      pick_bookmarks_file: 1,
      complete_bui: null,
    };
    const { context, page, problems } = await open_setup(answers);
    try {
      await page.getByText('BASIC USER INITIALIZATION').waitFor();
      assert.equal(await progress(page), 'Setup step 1 of 4');
      await screenshot(page, 'setup-welcome.png');
      await page.getByRole('button', { name: 'Let’s get oriented' }).click();

      assert.equal(await progress(page), 'Setup step 2 of 4');
      assert.equal(await page.getByRole('button', { name: 'Back' }).count(), 0, 'no Back on the first card');
      for (const title of ['Keep each task in reach.', 'Search or go anywhere.']) {
        await page.getByRole('heading', { name: title }).waitFor();
        await page.getByRole('button', { name: 'Next' }).click();
      }
      await page.getByRole('heading', { name: 'Save the useful things.' }).waitFor();
      await screenshot(page, 'setup-tour.png');
      await page.getByRole('button', { name: 'Make it yours' }).click();

      assert.equal(await progress(page), 'Setup step 3 of 4');
      assert.equal(await page.locator('.bui-progress-dot.is-active').count(), 3);
      const engines = page.getByRole('group', { name: 'Search engine' });
      assert.equal(await engines.getByRole('button', { name: 'Google' }).getAttribute('aria-pressed'), 'true');
      await clear_calls(page);
      await engines.getByRole('button', { name: 'Google' }).click();
      await engines.getByRole('button', { name: 'DuckDuckGo' }).click();
      await wait_for_call(page, 'set_search_engine');
      await page.getByRole('group', { name: 'Startup behavior' }).getByRole('button', { name: 'New Tab page' }).click();
      await wait_for_call(page, 'set_startup');
      await page.getByRole('group', { name: 'Appearance' }).getByRole('button', { name: 'Dark' }).click();
      await page.getByRole('button', { name: 'Import' }).click();
      await page.getByText('1 bookmark added.').waitFor();
      assert.deepEqual((await calls(page)).map((call) => [call.command, call.args]), [
        ['set_search_engine', { engine: 'duckDuckGo' }],
        ['set_startup', { startup: 'newTab' }],
        ['pick_bookmarks_file', {}],
      ], 'the choice already made sends nothing; the appearance no command');
      assert.equal(await page.evaluate(() => [document.documentElement.dataset.theme, localStorage.getItem('quorvane-theme')].join()), 'dark,dark');
      await screenshot(page, 'setup-essentials.png');
      await page.getByRole('button', { name: 'Continue' }).click();

      assert.equal(await progress(page), 'Setup step 4 of 4');
      await page.getByRole('heading', { name: 'Your next stop is yours to choose.' }).waitFor();
      await screenshot(page, 'setup-ready.png');
      await page.getByRole('button', { name: 'Open Quorvane' }).click();
      await wait_for_call(page, 'complete_bui');
      assert.equal(await page.getByRole('button', { name: 'Open Quorvane' }).isDisabled(), true, 'busy until the window goes');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('shows the failure texts and keeps working after a failed settings read', async () => {
    const not_bookmarks = "the file is not a bookmarks file (this browser's export, another browser's Bookmarks file, or an HTML bookmarks file)";
    const { context, page } = await open_setup({ get_browser_settings: { __error: 'no store' }, pick_bookmarks_file: { __error: not_bookmarks } });
    try {
      await page.getByRole('alert').filter({ hasText: 'Could not load browser settings.' }).waitFor();
      await page.getByRole('button', { name: 'Let’s get oriented' }).click();
      await page.getByRole('button', { name: 'Next' }).click();
      await page.getByRole('button', { name: 'Next' }).click();
      await page.getByRole('button', { name: 'Make it yours' }).click();
      assert.equal(await page.getByRole('group', { name: 'Search engine' }).getByRole('button').count(), 0);
      await page.getByRole('button', { name: 'Import' }).click();
      // The native side's sentence, which names the files an import reads, as the Bookmarks page shows it.
      await page.getByRole('alert').filter({ hasText: `Could not import: ${not_bookmarks}` }).waitFor();
      await page.getByRole('button', { name: 'Skip setup' }).click();
      await page.getByRole('alert').filter({ hasText: 'Could not finish setup.' }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Skip setup' }).isDisabled(), false);
    } finally {
      await context.close();
    }
  });

  it('the tour goes back to the card last seen from the choices', async () => {
    const { context, page } = await open_setup();
    try {
      await page.getByRole('button', { name: 'Let’s get oriented' }).click();
      await page.getByRole('button', { name: 'Show tour 3' }).click();
      await page.getByRole('button', { name: 'Make it yours' }).click();
      await page.getByRole('button', { name: 'Back' }).click();
      await page.getByRole('heading', { name: 'Save the useful things.' }).waitFor();
      assert.equal(await page.getByRole('group', { name: 'Tour 3 of 3' }).count(), 1);
      assert.equal(await page.getByRole('button', { name: 'Show tour 3' }).getAttribute('aria-current'), 'step');
    } finally {
      await context.close();
    }
  });
});
