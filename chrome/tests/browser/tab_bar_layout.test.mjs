// The tab bar and toolbar as laid out in the engine: where the new-tab button sits, which tabs carry
// a tooltip and a group colour, the maximize button's state, and where tooltips show.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { emit, open_chrome, ready_window, screenshot, set_answer, tab_view, use_browser } from './harness.mjs';

use_browser();

const LONG = 'A page whose title is much longer than any tab could ever show in the strip';

async function gap_after_last_tab(page) {
  return page.evaluate(() => {
    const tabs = [...document.querySelectorAll('.tab')];
    const last = tabs[tabs.length - 1].getBoundingClientRect();
    return document.querySelector('.strip-button').getBoundingClientRect().left - last.right;
  });
}

describe('tab strip layout', () => {
  it('the new-tab button follows the last tab, whatever the titles', async () => {
    for (const titles of [['Short'], [LONG], [LONG, LONG, 'Short'], ['One', 'Two', 'Three', 'Four']]) {
      const tabs = titles.map((title, index) => tab_view(`tab-${index + 1}`, { title, active: index === 0 }));
      const { context, page } = await open_chrome({ answers: ready_window(tabs) });
      try {
        await page.getByRole('tab').nth(titles.length - 1).waitFor();
        const gap = await gap_after_last_tab(page);
        assert.ok(gap >= 0 && gap <= 12, `${titles.join(', ')}: ${gap}px between the last tab and "+"`);
        if (titles.length === 3) await screenshot(page, 'tab-strip-new-tab-button.png');
      } finally {
        await context.close();
      }
    }
  });

  it('every titled tab has its title as tooltip, a named group\'s tab with the group first; any group colour is set', async () => {
    const tabs = [
      tab_view('tab-1', { title: 'Plain', active: true }),
      tab_view('tab-2', { title: 'Pinned', pinned: true }),
      tab_view('tab-3', { title: 'Grouped', group_id: 'g1', group_name: 'Work', group_color: 'teal' }),
      tab_view('tab-4', { title: 'Pinned and grouped', pinned: true, group_id: 'g1', group_name: 'Work', group_color: 'teal' }),
      tab_view('tab-5', { title: 'Unnamed group', group_id: 'g2', group_color: 'cyan' }),
      tab_view('tab-6', { title: 'Odd colour', group_id: 'g3', group_color: 'red) , url(https://x.example/)' }),
      tab_view('tab-7', { title: '' }),
    ];
    const { context, page } = await open_chrome({ answers: ready_window(tabs) });
    try {
      await page.locator('[data-tab-id="tab-7"]').waitFor();
      const shown = await page.evaluate(() =>
        [...document.querySelectorAll('.tab')].map((tab) => [tab.getAttribute('title'), tab.style.getPropertyValue('--tab-group-color')]),
      );
      assert.deepEqual(shown, [
        ['Plain', ''],
        ['Pinned', ''],
        ['Work: Grouped', 'var(--quorvane-group-teal)'],
        ['Work: Pinned and grouped', 'var(--quorvane-group-teal)'],
        ['Unnamed group', 'var(--quorvane-group-cyan)'],
        ['Odd colour', ''],
        [null, ''],
      ]);
    } finally {
      await context.close();
    }
  });
});

describe('window buttons', () => {
  it('the maximize button turns into restore while the window is maximized', async () => {
    const tabs = [tab_view('tab-1', { active: true })];
    const { context, page } = await open_chrome({ answers: ready_window(tabs, { 'window.isMaximized': true }) });
    try {
      await page.getByRole('button', { name: 'Restore' }).waitFor();
      await screenshot(page, 'window-buttons-maximized.png');
      await emit(page, 'quorvane://maximized', false);
      await page.getByRole('button', { name: 'Maximize' }).waitFor();
      await set_answer(page, 'window.isMaximized', false);
      await emit(page, 'quorvane://maximized', true);
      await page.getByRole('button', { name: 'Restore' }).waitFor();
    } finally {
      await context.close();
    }
  });
});

describe('tooltips', () => {
  it('stay inside the window and off the window buttons', async () => {
    const tabs = [tab_view('tab-1', { active: true })];
    const { context, page } = await open_chrome({ answers: ready_window(tabs) });
    try {
      const width = 1100;
      const buttons = await page.locator('.window-controls').boundingBox();
      for (const name of ['Side panel', 'Toggle theme', 'Back', 'Reload', 'Close', 'Maximize', 'Minimize']) {
        const button = page.getByRole('button', { name, exact: true });
        await button.hover();
        const tip = page.locator('.zv-tooltip-wrap', { has: button }).getByRole('tooltip');
        await page.waitForFunction((element) => getComputedStyle(element).opacity === '1', await tip.elementHandle());
        const box = await tip.boundingBox();
        assert.ok(box.x >= 0 && box.x + box.width <= width && box.y >= 0, `${name}: ${JSON.stringify(box)}`);
        const covers = box.x < buttons.x + buttons.width && buttons.x < box.x + box.width && box.y < buttons.y + buttons.height;
        assert.ok(!covers, `${name} covers the window buttons: ${JSON.stringify(box)}`);
        if (name === 'Side panel' || name === 'Close') await screenshot(page, `tooltip-${name.replace(' ', '-').toLowerCase()}.png`);
      }
    } finally {
      await context.close();
    }
  });
});
