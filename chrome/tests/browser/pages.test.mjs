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

const visit = (url, title, visited_at, fields = {}) => ({ url, title, visited_at, visit_id: visited_at, journey_id: visited_at, predecessor_id: null, ...fields });

describe('new tab page', () => {
  it('empty storage shows the focus layout with the search field focused; typing goes there', async () => {
    const { context, page } = await open_page('newtab', { recent_pages: [] });
    try {
      await page.locator('.ntp-page-shell.ntp-style-focus').waitFor();
      await page.waitForFunction(() => document.activeElement?.classList.contains('ntp-search-input'));
      assert.equal(await page.getByRole('heading', { name: 'Where to?' }).count(), 1);
      assert.equal(await page.getByRole('heading', { name: 'Browser pages' }).count(), 1);
      assert.equal(await page.getByRole('heading', { name: 'Pick up where you left off' }).count(), 0);
      assert.deepEqual(await calls_of(page, 'recent_pages'), [{ limit: 8 }]);
      // Blanks alone send nothing; a word with blanks around it goes as typed and the field empties.
      await page.keyboard.type('   ');
      await page.keyboard.press('Enter');
      await page.keyboard.press('Control+a');
      await page.keyboard.type('  cats ');
      await page.keyboard.press('Enter');
      await wait_for_call(page, 'navigate_tab');
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-1', url: 'cats' }]);
      assert.equal(await page.locator('.ntp-search-input').inputValue(), '');
    } finally {
      await context.close();
    }
  });

  it('a stored "Dashboard" is drawn, tiles go one per host, and the settings answer hides the recents', async () => {
    const recents = [
      visit('http://127.0.0.1:8001/b', 'Second page', 4),
      visit('http://127.0.0.1:8002/', '', 3),
      visit('http://127.0.0.1:8001/', 'First page', 2),
      visit('quorvane//history', 'History', 1),
    ];
    const { context, page } = await open_page('newtab', { recent_pages: recents }, { deferred: ['get_browser_settings'] });
    try {
      await page.evaluate(() => localStorage.setItem('quorvane-newtab-style', 'dashboard'));
      await page.reload();
      await page.locator('.ntp-page-shell.ntp-style-dashboard').waitFor();
      await page.locator('.ntp-recent').first().waitFor();
      const tiles = await page.locator('.ntp-recent').evaluateAll((buttons) => buttons.map((button) => button.textContent));
      assert.deepEqual(tiles, ['1Second page127.0.0.1:8001', '1127.0.0.1:8002127.0.0.1:8002']);
      const search = await page.locator('.ntp-search').boundingBox();
      assert.ok(Math.round(search.height) >= 64, `search ${search.height}px high`);
      await screenshot(page, 'newtab-dashboard.png');
      await page.locator('.ntp-recent').first().click();
      await wait_for_call(page, 'navigate_tab');
      assert.deepEqual(await calls_of(page, 'navigate_tab'), [{ tabId: 'tab-1', url: 'http://127.0.0.1:8001/b' }]);
      await page.evaluate((settings) => {
        while (window.__fake.resolve('get_browser_settings', settings));
      }, { ...SETTINGS, newTabRecents: false });
      await page.locator('.ntp-recent').first().waitFor({ state: 'detached' });
    } finally {
      await context.close();
    }
  });

  it('the customization panel stores the layout and switches', async () => {
    const { context, page } = await open_page('newtab', { recent_pages: [] });
    try {
      await page.getByRole('button', { name: 'Customize New Tab' }).click();
      await page.getByRole('group', { name: 'New Tab layout' }).getByRole('button', { name: 'Quiet' }).click();
      await page.getByRole('checkbox', { name: 'Browser pages' }).uncheck();
      await page.getByRole('checkbox', { name: 'Welcome header' }).uncheck();
      await page.locator('.ntp-style-quiet').waitFor();
      assert.deepEqual(await page.evaluate(() => ({ ...localStorage })), {
        'quorvane-newtab-style': 'quiet',
        'quorvane-newtab-browser-pages': 'false',
        'quorvane-newtab-welcome': 'false',
      });
      assert.equal(await page.getByRole('heading', { name: 'Browser pages' }).count(), 0);
      assert.equal(await page.getByRole('heading', { name: 'Where to?' }).count(), 0);
      await clear_calls(page);
      await page.getByRole('checkbox', { name: 'Recent sites' }).uncheck();
      assert.equal(await page.evaluate(() => localStorage.getItem('quorvane-newtab-recents')), 'false');
      assert.deepEqual(await calls_of(page, 'set_new_tab_recents'), [], 'the switch leaves the native setting alone');
    } finally {
      await context.close();
    }
  });

  it('looks finished with tiles in the light and the dark theme', async () => {
    const recents = [visit('https://news.example/', 'Morning news', 3), visit('https://www.recipes.example/soup', 'Soup of the day', 2),
      visit('http://localhost:8080/', '', 1)];
    for (const theme of ['light', 'dark']) {
      const { context, page } = await open_page('newtab', { recent_pages: recents }, { theme });
      try {
        await page.locator('.ntp-recent').first().waitFor();
        await page.waitForTimeout(700);
        await screenshot(page, `newtab-${theme}.png`);
      } finally {
        await context.close();
      }
    }
  });
});

describe('history page', () => {
  const NOW = Date.UTC(2026, 4, 20, 12, 0, 0);
  const journey = [
    visit('http://127.0.0.1:8001/', 'First server', NOW - 120_000, { visit_id: 11, journey_id: 11 }),
    visit('http://127.0.0.1:8002/', 'Second server', NOW - 60_000, { visit_id: 12, journey_id: 11, predecessor_id: 11 }),
  ];
  const older = visit('https://www.example.org/<b>bold</b>', '<img src=x onerror=alert(1)>', NOW - 2 * 86_400_000, { visit_id: 5, journey_id: 5 });

  it('shows the summary and the timeline, then the journeys with numbering and provenance', async () => {
    const { context, page } = await open_page('history', { get_history: [older, ...journey] });
    try {
      await page.locator('.history-row').first().waitFor();
      assert.deepEqual(await page.locator('.history-summary > div').allTextContents(), ['3visits', '2sites', '2journeys']);
      assert.equal(await page.locator('.history-group').count(), 2, 'two days');
      // Page-supplied text stays text.
      assert.equal(await page.locator('.history-row img').count(), 0);
      await page.getByText('<img src=x onerror=alert(1)>').waitFor();
      await page.getByRole('tab', { name: 'Journeys' }).click();
      await page.getByRole('heading', { name: 'Browsing journey' }).first().waitFor();
      const first = page.locator('.history-group').first();
      assert.deepEqual(await first.locator('.history-step').allTextContents(), ['1', '2']);
      assert.deepEqual(await first.locator('.store-row-title').allTextContents(), ['First server', 'Second server']);
      assert.deepEqual(await first.locator('.history-provenance').allTextContents(), [' followed from an earlier page']);
      assert.match(await first.locator('.history-group-heading').textContent(), /2 pages$/);
      await page.getByLabel('Search history').fill('second');
      assert.deepEqual(await page.locator('.history-summary > div').allTextContents(), ['3visits', '2sites', '1journey']);
      await page.getByLabel('Search history').fill('  zebra ');
      await page.getByText('Nothing matches “zebra”. 3 visits are still here.').waitFor();
    } finally {
      await context.close();
    }
  });

  it('"the last hour" sends clear_history_since with now minus an hour; "everything" clear_history; remove sends the row', async () => {
    const { context, page } = await open_page('history', { get_history: journey, clear_history_since: 2, clear_history: null, remove_visit: true }, { clock: true });
    try {
      await page.clock.setFixedTime(NOW);
      await page.locator('.history-row').first().waitFor();
      await clear_calls(page);
      await page.getByLabel('How far back to clear').selectOption('hour');
      await page.getByRole('button', { name: 'Clear the last hour' }).click();
      await wait_for_call(page, 'get_history');
      assert.deepEqual(await calls_of(page, 'clear_history_since'), [{ since: NOW - 3_600_000 }]);
      await page.getByLabel('How far back to clear').selectOption('all');
      await page.getByRole('button', { name: 'Clear everything' }).click();
      await wait_for_call(page, 'clear_history');
      await page.getByRole('button', { name: 'Remove from history: Second server' }).click();
      await wait_for_call(page, 'remove_visit');
      assert.deepEqual(await calls_of(page, 'remove_visit'), [{ url: 'http://127.0.0.1:8002/', visitedAt: NOW - 60_000 }]);
    } finally {
      await context.close();
    }
  });

  it('an empty history shows its empty state and no toolbar; a failed read its error', async () => {
    const { context, page } = await open_page('history', { get_history: [] });
    try {
      await page.getByText('No history yet').waitFor();
      assert.equal(await page.locator('.history-toolbar').count(), 0);
    } finally {
      await context.close();
    }
    const failed = await open_page('history', { get_history: { __error: 'the store is locked' } });
    try {
      await failed.page.getByText('Could not read history: the store is locked').waitFor();
    } finally {
      await failed.context.close();
    }
  });

  it('looks finished in the light and the dark theme', async () => {
    const many = [older, ...journey, visit('https://news.example/today', 'Morning news', NOW - 30_000, { visit_id: 20, journey_id: 20 })];
    for (const theme of ['light', 'dark']) {
      const { context, page } = await open_page('history', { get_history: many }, { theme });
      try {
        await page.locator('.history-row').first().waitFor();
        await page.waitForTimeout(600);
        await screenshot(page, `history-${theme}.png`);
        await page.getByRole('tab', { name: 'Journeys' }).click();
        await screenshot(page, `history-journeys-${theme}.png`);
      } finally {
        await context.close();
      }
    }
  });
});
