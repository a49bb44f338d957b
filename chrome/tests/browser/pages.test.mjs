// The browser's own pages drawn in the content frame against the fake bridge: Settings, New Tab
// and History.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { calls_of, clear_calls, open_chrome, ready_window, screenshot, SETTINGS, tab_view, use_browser, wait_for_call } from './harness.mjs';

use_browser();

function internal_tab(route) {
  return tab_view('tab-1', { title: route, url: `quorvane//${route}`, active: true, target: { kind: 'internal', route } });
}

/** A window whose one tab shows `route`; the calls made while it opened are forgotten. */
async function open_page(route, extra = {}, options = {}) {
  const opened = await open_chrome({ answers: ready_window([internal_tab(route)], { navigate_tab: null, create_tab: null, ...extra }), ...options });
  await opened.page.locator('.ip-page').first().waitFor();
  await wait_for_call(opened.page, 'permission_prompts');
  return opened;
}

/** Answers every settings command with the settings changed as the command asks. */
const SETTINGS_ANSWERS = {
  get_download_dir: null,
  permission_sites: [],
  set_chrome_behaviour: { ...SETTINGS, chromeBehaviour: 'autoHide' },
  set_default_zoom: { ...SETTINGS, defaultZoom: 1.25 },
  set_new_tab_recents: { ...SETTINGS, newTabRecents: false },
  set_show_bookmarks_bar: { ...SETTINGS, showBookmarksBar: true },
  set_search_engine: { ...SETTINGS, searchEngine: 'bing' },
  set_startup: { ...SETTINGS, startup: 'newTab' },
  set_homepage: { ...SETTINGS, homepage: 'https://home.example/' },
  set_memory_saver: { ...SETTINGS, memorySaver: true },
  set_energy_saver: { ...SETTINGS, energySaver: true },
  set_autofill: { ...SETTINGS, autofill: false },
  pick_download_dir: '/home/user/Saved',
  clear_download_dir: null,
  create_private_window: 'private-1',
};

describe('settings page', () => {
  it('every control sends its command with the exact arguments at once', async () => {
    const { context, page } = await open_page('settings', SETTINGS_ANSWERS);
    try {
      await page.getByRole('switch', { name: 'Memory Saver' }).or(page.getByRole('checkbox', { name: 'Memory Saver' })).waitFor();
      await page.waitForFunction(() => !document.querySelector('input[aria-label], .ip-row input')?.disabled);
      const controls = [
        ['set_chrome_behaviour', { behaviour: 'autoHide' }, () => page.getByRole('group', { name: 'Browser chrome' }).getByRole('button', { name: 'Hide until pointer reaches top' }).click()],
        ['set_default_zoom', { zoom: 1.25 }, () => page.getByLabel('Default page zoom').selectOption('1.25')],
        ['set_new_tab_recents', { show: false }, () => page.getByRole('checkbox', { name: 'Show recent sites on New Tab' }).click({ force: true })],
        ['set_show_bookmarks_bar', { show: true }, () => page.getByRole('checkbox', { name: 'Show the bookmark bar' }).click({ force: true })],
        ['set_search_engine', { engine: 'bing' }, () => page.getByLabel('Search engine').selectOption('bing')],
        ['set_startup', { startup: 'newTab' }, () => page.getByRole('group', { name: 'On startup' }).getByRole('button', { name: 'New Tab page' }).click()],
        ['set_memory_saver', { enabled: true }, () => page.getByRole('checkbox', { name: 'Memory Saver' }).click({ force: true })],
        ['set_energy_saver', { enabled: true }, () => page.getByRole('checkbox', { name: 'Energy Saver' }).click({ force: true })],
        ['set_autofill', { enabled: false }, () => page.getByRole('checkbox', { name: 'Detect fillable fields' }).click({ force: true })],
        ['pick_download_dir', {}, () => page.getByRole('button', { name: 'Choose folder…' }).click()],
        ['clear_download_dir', {}, () => page.getByRole('button', { name: 'Use default' }).click()],
        ['create_private_window', {}, () => page.locator('#settings-privacy').getByRole('button', { name: 'Open' }).click()],
      ];
      for (const [command, args, act] of controls) {
        await clear_calls(page);
        await act();
        await wait_for_call(page, command);
        assert.deepEqual(await calls_of(page, command), [args], command);
      }
      // The homepage goes on leaving the field, trimmed; blanks go as null.
      const field = page.getByLabel('Homepage');
      for (const [typed, sent] of [['  https://home.example/  ', 'https://home.example/'], ['  ', null]]) {
        await clear_calls(page);
        await field.fill(typed);
        await field.blur();
        await wait_for_call(page, 'set_homepage');
        assert.deepEqual(await calls_of(page, 'set_homepage'), [{ homepage: sent }], JSON.stringify(typed));
      }
      await clear_calls(page);
      await field.fill('x.example');
      await field.press('Enter');
      await wait_for_call(page, 'set_homepage');
      assert.deepEqual(await calls_of(page, 'set_homepage'), [{ homepage: 'x.example' }]);
    } finally {
      await context.close();
    }
  });

  it('reads "Reading the setting…" with its controls disabled until the settings answer', async () => {
    const { context, page } = await open_page('settings', { ...SETTINGS_ANSWERS, get_browser_settings: undefined }, { deferred: ['get_browser_settings'] });
    try {
      const memory = page.getByRole('checkbox', { name: 'Memory Saver' });
      await memory.waitFor({ state: 'attached' });
      assert.equal(await memory.isDisabled(), true);
      assert.equal(await page.getByLabel('Search engine').isDisabled(), true);
      assert.ok((await page.getByText('Reading the setting…').count()) >= 8);
      // The theme choice needs no native answer.
      assert.equal(await page.getByRole('group', { name: 'Theme' }).getByRole('button', { name: 'Dark' }).isDisabled(), false);
      // The shell reads the settings too: answer every waiting read.
      await page.evaluate((settings) => {
        while (window.__fake.resolve('get_browser_settings', settings));
      }, { ...SETTINGS, memorySaver: true });
      await page.waitForFunction(() => !document.querySelector('#settings-performance input').disabled);
      assert.equal(await memory.isChecked(), true);
      assert.equal(await page.getByText('Reading the setting…').count(), 0);
    } finally {
      await context.close();
    }
  });

  it('shows stored site decisions and what the later sections read when their commands fail', async () => {
    const answers = {
      ...SETTINGS_ANSWERS,
      get_download_dir: '/home/user/Saved',
      permission_sites: ['https://cam.example', 'https://play.example'],
      site_permissions: [
        { kind: 'camera', label: 'Camera', state: 'allow', defaultState: 'ask' },
        { kind: 'location', label: 'Location', state: 'block', defaultState: 'ask' },
        { kind: 'autoplay', label: 'Autoplay', state: 'allow', defaultState: 'allow' },
      ],
    };
    const { context, page } = await open_page('settings', answers);
    try {
      await page.getByText('2 sites with a decision that differs from the default.').waitFor();
      assert.deepEqual(await page.locator('.ip-site').first().locator('.zv-badge').allTextContents(), ['Camera: Allowed', 'Location: Blocked']);
      await page.getByText('/home/user/Saved').waitFor();
      assert.equal(await page.getByRole('button', { name: 'Use default' }).isDisabled(), false);
      await page.locator('#settings-account').getByText('Not connected').waitFor();
      // The updates card shows the refusal while its commands are not answered.
      await page.locator('#settings-about').getByText('Command get_update_state').or(page.locator('#settings-about').getByText('command get_update_state is not available yet')).waitFor();
      await page.getByRole('button', { name: 'Site permissions' }).click();
      assert.equal(await page.getByRole('button', { name: 'Site permissions' }).getAttribute('aria-current'), 'true');
      await screenshot(page, 'settings-permissions.png');
    } finally {
      await context.close();
    }
  });

  it('looks finished in the light and the dark theme', async () => {
    for (const theme of ['light', 'dark']) {
      const { context, page } = await open_page('settings', SETTINGS_ANSWERS, { theme });
      try {
        await page.getByRole('checkbox', { name: 'Memory Saver' }).waitFor({ state: 'attached' });
        await page.waitForTimeout(600);
        await screenshot(page, `settings-${theme}.png`);
      } finally {
        await context.close();
      }
    }
  });
});
