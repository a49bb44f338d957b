// The built document: its markup, the first paint stamp, and what a window shows when the native
// side refuses every command (as it does while its commands are still being built).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { DIST_DIR } from '../../scripts/serve_dist.mjs';
import { calls, open_chrome, screenshot, use_browser } from './harness.mjs';

use_browser();

describe('built page', () => {
  it('index.html has the icon links in order, one module script and one style sheet, nothing inline', () => {
    const html = readFileSync(join(DIST_DIR, 'index.html'), 'utf8');
    assert.match(html, /^<!doctype html>\s*<html lang="en">/i);
    assert.match(html, /<meta charset="UTF-8"/);
    const links = [...html.matchAll(/<link ([^>]*)>/g)].map((match) => match[1]);
    assert.equal(links.length, 4);
    assert.match(links[0], /rel="icon" type="image\/png" sizes="32x32" href="\/favicon-32.png"/);
    assert.match(links[1], /rel="apple-touch-icon" sizes="180x180" href="\/icon-180.png"/);
    assert.match(links[2], /rel="icon" href="\/favicon.ico"/);
    assert.match(links[3], /rel="stylesheet" crossorigin href="\/assets\/[^"]+\.css"/);
    const scripts = [...html.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)];
    assert.equal(scripts.length, 1);
    assert.match(scripts[0][1], /type="module" crossorigin src="\/assets\/[^"]+\.js"/);
    assert.equal(scripts[0][2], '');
    assert.ok(html.indexOf('<script') < html.indexOf('</head>'));
    assert.doesNotMatch(html, /<style|style="/);
    assert.match(html, /<title>Quorvane<\/title>/);
    assert.match(html, /<body>\s*<div id="root"><\/div>\s*<\/body>/);
  });
});

describe('chrome in the browser engine', () => {
  it('a window whose commands all fail shows its empty shell, marks its first paint and logs each failure', async () => {
    const started = Date.now();
    const { context, page, problems, console_errors } = await open_chrome({ label: 'main' });
    try {
      await page.getByRole('tablist', { name: 'Browser tabs' }).waitFor();
      const first_paint = await page.waitForFunction(() => window.__quorvaneFirstPaint).then((h) => h.jsonValue());
      assert.equal(typeof first_paint, 'number');
      assert.ok(first_paint >= started - 1000 && first_paint <= Date.now() + 1000, `first paint ${first_paint}`);
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
      const loaded_faces = await page.evaluate(async () => (await document.fonts.load('500 13px "Google Sans"')).length);
      assert.ok(loaded_faces > 0, 'the Google Sans font loads from the bundle');
      await page.waitForFunction(() => window.__fake.calls.some((call) => call.command === 'permission_prompts'));
      // The window buttons still appear (the window has no others), no tabs, buttons that need a tab disabled.
      await page.getByRole('button', { name: 'Close' }).waitFor();
      assert.equal(await page.getByRole('tab').count(), 0);
      assert.equal(await page.getByRole('button', { name: 'Back' }).isDisabled(), true);
      const sent = (await calls(page)).map((call) => call.command);
      assert.ok(console_errors.includes('window_info failed: command window_info is not available yet'), console_errors.join('\n'));
      assert.ok(console_errors.includes('crash state: command previous_run is not available yet'));
      assert.equal(sent.includes('browser_ui_ready'), false, 'no ready step without a bui_complete answer');
      await screenshot(page, 'shell-refused.png');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('the window labelled "setup" shows the first-run view', async () => {
    const { context, page, problems } = await open_chrome({ label: 'setup', size: { width: 900, height: 660 } });
    try {
      await page.getByText('BASIC USER INITIALIZATION').waitFor();
      assert.equal(await page.getByRole('tablist').count(), 0);
      assert.equal(await page.evaluate(() => window.__quorvaneFirstPaint), undefined);
      await screenshot(page, 'setup.png');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
