// The permission prompt strip docked in the chrome: it follows the window's waiting prompts, grows the
// chrome region instead of covering the page, and sends the answers.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { calls_of, clear_calls, emit, open_chrome, ready_window, screenshot, set_answer, tab_view, use_browser, wait_for_call } from './harness.mjs';

use_browser();

const TABS = [tab_view('tab-1', { title: 'Alpha', url: 'https://alpha.example/', active: true })];

const PROMPTS = [
  {
    id: 3, tabId: 'tab-1', origin: 'https://meet.example', topLevelOrigin: 'https://alpha.example', thirdParty: true,
    kinds: ['camera', 'microphone'], phrases: ['use your camera', 'use your microphone'],
  },
  {
    id: 4, tabId: 'tab-1', origin: 'https://alpha.example', topLevelOrigin: 'https://alpha.example', thirdParty: false,
    kinds: ['notifications'], phrases: ['send you notifications'],
  },
];

async function last_chrome_height(page) {
  const reports = await calls_of(page, 'set_chrome_height');
  return reports.at(-1)?.height;
}

describe('the permission prompt', () => {
  it('docks under the toolbar, grows the chrome and answers the first prompt', async () => {
    const { page, problems } = await open_chrome({ answers: ready_window(TABS, { answer_permission: null }) });
    await wait_for_call(page, 'permission_prompts');
    await page.waitForFunction(() => window.__fake.calls.some((call) => call.command === 'set_chrome_height'));
    const before = await last_chrome_height(page);

    await set_answer(page, 'permission_prompts', PROMPTS);
    await emit(page, 'permission-requested', PROMPTS[1]);
    const strip = page.getByRole('alertdialog', { name: 'Site permission request' });
    await strip.waitFor();
    const text = await strip.textContent();
    assert.match(text, /https:\/\/meet\.example wants to use your camera and use your microphone/);
    assert.match(text, /Embedded in https:\/\/alpha\.example/);
    assert.match(text, /1 more request waiting/);

    // Docked in the chrome region, below the toolbar: the chrome reports a taller region. The strip
    // slides in from above, so it is measured once it has arrived.
    await page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== 'running'));
    const toolbar = await page.locator('.toolbar').boundingBox();
    const box = await strip.boundingBox();
    assert.ok(box.y >= toolbar.y + toolbar.height - 1, `strip at ${box.y}, toolbar ends at ${toolbar.y + toolbar.height}`);
    await page.waitForFunction((height) => {
      const reports = window.__fake.calls.filter((call) => call.command === 'set_chrome_height');
      return reports.length > 0 && reports.at(-1).args.height > height;
    }, before);
    await page.waitForTimeout(400);
    await screenshot(page, 'permission-prompt.png');

    await clear_calls(page);
    await set_answer(page, 'permission_prompts', [PROMPTS[1]]);
    await page.getByRole('button', { name: 'Allow', exact: true }).click();
    await wait_for_call(page, 'answer_permission');
    assert.deepEqual(await calls_of(page, 'answer_permission'), [{ id: 3, answer: 'allow' }]);
    await page.waitForFunction(() => document.querySelector('.permission-prompt')?.textContent.includes('send you notifications'));
    assert.doesNotMatch(await strip.textContent(), /more request/);

    // The page moved on: the native side dropped the prompt and says so.
    await set_answer(page, 'permission_prompts', []);
    await emit(page, 'permission-changed');
    await strip.waitFor({ state: 'detached' });
    await page.waitForFunction((height) => {
      const reports = window.__fake.calls.filter((call) => call.command === 'set_chrome_height');
      return reports.length > 0 && reports.at(-1).args.height === height;
    }, before);
    assert.deepEqual(problems, []);
  });
});
