// The built chrome in a real browser engine: served from dist/ under the program's page policy,
// with a stand-in for the page bridge the native side injects. Screenshots go to test-results/.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { chromium } from 'playwright-core';
import { DIST_DIR, serve_dist } from '../../scripts/serve_dist.mjs';

const RESULTS_DIR = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'test-results');
const CHROMIUM = process.env.QUORVANE_CHROMIUM ?? '/usr/bin/chromium';
const LAUNCH_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/** Runs in the page before any of its scripts, as the native side's bridge script does. */
function install_bridge({ label, theme }) {
  if (theme) localStorage.setItem('quorvane-theme', theme);
  const calls = [];
  window.__bridgeCalls = calls;
  window.__QUORVANE__ = Object.freeze({
    label,
    invoke(command, args) {
      calls.push({ command, args });
      return Promise.reject(`command ${command} is not available yet`);
    },
    listen() {
      return () => {};
    },
    window: Object.freeze({
      startDragging: () => Promise.resolve(),
      toggleMaximize: () => Promise.resolve(),
      minimize: () => Promise.resolve(),
      close: () => Promise.resolve(),
    }),
  });
}

let browser;
let server;

before(async () => {
  mkdirSync(RESULTS_DIR, { recursive: true });
  server = await serve_dist(DIST_DIR);
  browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: LAUNCH_ARGS });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

/** Opens the chrome for a window label; collects page errors, policy refusals and failed loads. */
async function open_chrome({ label, theme = null, size = { width: 1100, height: 720 } }) {
  const context = await browser.newContext({ viewport: size });
  await context.addInitScript(install_bridge, { label, theme });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} ${response.url()}`);
  });
  page.on('requestfailed', (request) => problems.push(`failed: ${request.url()}`));
  await page.goto(`${server.url}/index.html`);
  return { context, page, problems };
}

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
  it('a browser window shows the shell and marks its first paint', async () => {
    const started = Date.now();
    const { context, page, problems } = await open_chrome({ label: 'main' });
    try {
      await page.getByRole('heading', { level: 1, name: 'Quorvane' }).waitFor();
      await page.getByRole('button', { name: 'Close' }).waitFor();
      const first_paint = await page.waitForFunction(() => window.__quorvaneFirstPaint).then((h) => h.jsonValue());
      assert.equal(typeof first_paint, 'number');
      assert.ok(first_paint >= started - 1000 && first_paint <= Date.now() + 1000, `first paint ${first_paint}`);
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
      const loaded_faces = await page.evaluate(async () => (await document.fonts.load('500 32px "Google Sans"')).length);
      assert.ok(loaded_faces > 0, 'the Google Sans font loads from the bundle');
      assert.deepEqual(await page.evaluate(() => window.__bridgeCalls), []);
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(RESULTS_DIR, 'shell-main.png') });
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('the stored dark preference is on the root element before the shell paints', async () => {
    const { context, page, problems } = await open_chrome({ label: 'window-3', theme: 'dark' });
    try {
      await page.getByRole('button', { name: 'Toggle theme' }).waitFor();
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(RESULTS_DIR, 'shell-dark.png') });
      await page.getByRole('button', { name: 'Toggle theme' }).click();
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
      assert.equal(await page.evaluate(() => localStorage.getItem('quorvane-theme')), 'light');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('the window labelled "setup" shows the first-run view', async () => {
    const { context, page, problems } = await open_chrome({ label: 'setup', size: { width: 900, height: 660 } });
    try {
      await page.getByText('BASIC USER INITIALIZATION').waitFor();
      assert.equal(await page.getByRole('button', { name: 'Close' }).count(), 0);
      assert.equal(await page.evaluate(() => window.__quorvaneFirstPaint), undefined);
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(RESULTS_DIR, 'setup.png') });
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
