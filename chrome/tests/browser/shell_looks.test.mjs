// How the shell looks and which theme it wears: screenshots to look at, and the theme rules.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { calls_of, clear_calls, emit, open_chrome, ready_window, screenshot, tab_view, use_browser } from './harness.mjs';

use_browser();

const FAVICON = 'data:image/svg+xml,' + encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect width="16" height="16" rx="4" fill="#e8590c"/><path d="M4 11V5h2.2l1.8 3 1.8-3H12v6h-2V8.4L8 11 6 8.4V11z" fill="#fff"/></svg>',
);

const TWO_TABS = [
  tab_view('tab-1', { title: 'Example Domain', url: 'https://www.example.com/', active: true }),
  tab_view('tab-2', { title: 'Mozilla Developer Network', url: 'https://developer.mozilla.org/en-US/docs/Web', favicon: FAVICON }),
];

const PRIVATE_WINDOW = { kind: 'incognito', chrome: 'full', isPrivate: true, platform: 'linux' };

function theme_of(page) {
  return page.evaluate(() => document.documentElement.dataset.theme);
}

describe('looks', () => {
  it('"main" with two tabs in the light theme', async () => {
    const { context, page, problems } = await open_chrome({ answers: ready_window(TWO_TABS) });
    try {
      await page.getByRole('tab', { name: /Mozilla Developer Network/ }).waitFor();
      await page.locator('.tab-favicon-img.is-loaded').waitFor();
      await page.waitForTimeout(600); // entrance animations
      assert.equal(await theme_of(page), 'light');
      await screenshot(page, 'main-two-tabs-light.png');
      await page.getByRole('tab', { name: /Mozilla/ }).hover();
      await screenshot(page, 'main-tab-hover.png');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('a private window is dark, with its badge and no theme toggle', async () => {
    const tabs = [tab_view('tab-7', { title: 'New Tab', url: 'quorvane://newtab', active: true, target: { kind: 'internal', route: 'newtab' } })];
    const { context, page, problems } = await open_chrome({
      label: 'window-4',
      theme: 'light',
      answers: ready_window(tabs, { window_info: PRIVATE_WINDOW }),
    });
    try {
      await page.getByText('Private', { exact: true }).waitFor();
      assert.equal(await theme_of(page), 'dark');
      assert.equal(await page.getByRole('button', { name: 'Toggle theme' }).count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem('quorvane-theme')), 'light');
      assert.equal(await page.locator('main.browser-shell.is-private').count(), 1);
      await page.waitForTimeout(600);
      await screenshot(page, 'private-dark.png');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});

describe('theme rules', () => {
  for (const [stored, scheme, expected] of [
    ['Dark', 'light', 'light'],
    ['Dark', 'dark', 'dark'],
    ['dark', 'light', 'dark'],
    [null, 'dark', 'dark'],
  ]) {
    it(`a stored preference ${JSON.stringify(stored)} under a ${scheme} system scheme shows ${expected}`, async () => {
      const { context, page } = await open_chrome({ theme: stored, color_scheme: scheme, answers: ready_window([]) });
      try {
        await page.getByRole('button', { name: 'Toggle theme' }).waitFor();
        assert.equal(await theme_of(page), expected);
      } finally {
        await context.close();
      }
    });
  }

  it('the toggle stores an explicit preference, and "bui-completed" reads the stored one again', async () => {
    const { context, page } = await open_chrome({ color_scheme: 'dark', answers: ready_window([], { bui_complete: false }) });
    try {
      const toggle = page.getByRole('button', { name: 'Toggle theme' });
      await toggle.waitFor();
      assert.equal(await theme_of(page), 'dark');
      assert.equal(await toggle.locator('svg.lucide-sun').count(), 1);
      await toggle.click();
      assert.equal(await theme_of(page), 'light');
      assert.equal(await page.evaluate(() => localStorage.getItem('quorvane-theme')), 'light');
      // Another chrome document (the first-run window) stores "dark" and completes.
      await page.evaluate(() => localStorage.setItem('quorvane-theme', 'dark'));
      await clear_calls(page);
      await emit(page, 'bui-completed');
      assert.equal(await theme_of(page), 'dark');
      await page.waitForFunction(() => window.__fake.calls.some((call) => call.command === 'get_tabs'));
      assert.equal((await calls_of(page, 'browser_ui_ready')).length, 1);
    } finally {
      await context.close();
    }
  });
});

describe('style sheet', () => {
  /** Computed styles of a few classes, drawn into the page as plain elements. */
  function probe(page) {
    return page.evaluate(() => {
      const add = (markup) => {
        const holder = document.createElement('div');
        holder.innerHTML = markup;
        document.body.append(holder);
        return holder.firstElementChild;
      };
      const button = add('<button class="zv-button zv-button-solid">Allow</button>');
      // Set through the style object, as the chrome does: the page policy refuses inline style markup.
      const tab = add('<div class="tab tab-grouped"><span class="tab-group-collapsed-dot"></span></div>');
      tab.style.setProperty('--tab-group-color', 'var(--quorvane-group-teal)');
      const dock = add('<div class="findbar-dock"></div>');
      const root = getComputedStyle(document.documentElement);
      return {
        accent: root.getPropertyValue('--zv-accent').trim(),
        button: [getComputedStyle(button).color, getComputedStyle(button).backgroundColor],
        group_dot: getComputedStyle(tab.firstElementChild).backgroundColor,
        dock_height: getComputedStyle(dock).height,
        tab_animation: getComputedStyle(tab).animationDuration,
        track_transition: getComputedStyle(document.querySelector('.chrome-track')).transitionDuration,
      };
    });
  }

  it('uses the browser\'s blue accent in both themes, design-system components included', async () => {
    for (const [scheme, accent, button] of [
      ['light', '#203dff', ['rgb(255, 255, 255)', 'rgb(32, 61, 255)']],
      ['dark', '#6f86ff', ['rgb(245, 246, 255)', 'rgb(111, 134, 255)']],
    ]) {
      const { context, page } = await open_chrome({ color_scheme: scheme, answers: ready_window([]) });
      try {
        await page.locator('.chrome-track').waitFor();
        const styles = await probe(page);
        assert.equal(styles.accent, accent, scheme);
        assert.deepEqual(styles.button, button, scheme);
        assert.equal(styles.group_dot, 'rgb(12, 133, 153)', scheme);
        assert.equal(styles.dock_height, '46px');
      } finally {
        await context.close();
      }
    }
  });

  it('under reduced motion nothing animates for longer than 1ms', async () => {
    const { context, page } = await open_chrome({ reduced_motion: 'reduce', answers: ready_window([]) });
    try {
      await page.locator('.chrome-track').waitFor();
      const styles = await probe(page);
      assert.equal(styles.tab_animation, '0.001s');
      assert.equal(styles.track_transition, '0.001s');
    } finally {
      await context.close();
    }
  });

  it('keeps the find bar\'s longest count on one line in a narrow bar', async () => {
    const { context, page } = await open_chrome({ answers: ready_window([]) });
    try {
      await page.locator('.chrome-track').waitFor();
      const lines = await page.evaluate(() => {
        const holder = document.createElement('div');
        holder.innerHTML = '<div class="findbar-inner"><input class="findbar-input">'
          + '<span class="findbar-count">Page not responding</span><button class="findbar-button">x</button></div>';
        document.body.append(holder);
        holder.style.width = '260px';
        const count = holder.querySelector('.findbar-count');
        const line = parseFloat(getComputedStyle(count).lineHeight) || parseFloat(getComputedStyle(count).fontSize) * 1.5;
        return Math.round(count.getBoundingClientRect().height / line);
      });
      assert.equal(lines, 1);
    } finally {
      await context.close();
    }
  });
});

describe('address bar text', () => {
  it('keeps the descenders of the shown address: an underscore is drawn, not clipped', async () => {
    const tabs = [tab_view('tab-1', { title: 'Child process', url: 'https://nodejs.example/api/child_process.html', active: true })];
    const { context, page, problems } = await open_chrome({ answers: ready_window(tabs) });
    try {
      const rest = page.locator('.address-rest');
      await rest.waitFor();
      assert.equal(await rest.textContent(), '/api/child_process.html');
      // The span clips its overflow (for the ellipsis): its box must reach below the font's descent.
      const fit = await rest.evaluate((span) => {
        const style = getComputedStyle(span);
        const context2d = document.createElement('canvas').getContext('2d');
        context2d.font = style.font;
        const metrics = context2d.measureText('_gjpq');
        return { box: span.getBoundingClientRect().height, ink: metrics.actualBoundingBoxAscent + metrics.actualBoundingBoxDescent, font: metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent };
      });
      assert.ok(fit.box >= fit.font, `line box ${fit.box}px is shorter than the font's ${fit.font}px`);
      await screenshot(page, 'address-underscore.png');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
