// Shared pieces of the browser tests: the built chrome served from dist/ under the program's page
// policy, headless Chromium, and a fake page bridge with a call log, scripted answers and events.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';
import { DIST_DIR, serve_dist } from '../../scripts/serve_dist.mjs';

export const RESULTS_DIR = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'test-results');
const CHROMIUM = process.env.QUORVANE_CHROMIUM ?? '/usr/bin/chromium';
const LAUNCH_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--font-render-hinting=none',
];

/**
 * Runs in the page before any of its scripts, as the native side's bridge script does. Commands
 * with a scripted answer resolve with a copy of it ({ __error: text } refuses with the text);
 * commands named in `deferred` wait until the test resolves them; every other command is refused
 * as the native side refuses a command it does not have yet.
 */
export function install_bridge({ label, theme = null, answers = {}, deferred = [] }) {
  if (theme !== null) localStorage.setItem('quorvane-theme', theme);
  const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));
  const calls = [];
  const listeners = new Map();
  const waiting = new Map();
  const deferred_commands = new Set(deferred);
  const fake = {
    calls,
    answers: { ...answers },
    emit(event, payload = null) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(copy(payload));
    },
    listener_count: (event) => listeners.get(event)?.size ?? 0,
    defer: (command) => deferred_commands.add(command),
    /** Answers the oldest waiting call of `command`; false when none waits. */
    resolve(command, value) {
      const call = waiting.get(command)?.shift();
      if (!call) return false;
      call.resolve(copy(value));
      return true;
    },
  };
  window.__fake = fake;
  const window_operation = (name) => () => {
    calls.push({ command: `window.${name}`, args: {} });
    return Promise.resolve();
  };
  window.__QUORVANE__ = Object.freeze({
    label,
    invoke(command, args = {}) {
      calls.push({ command, args: copy(args) });
      if (deferred_commands.has(command)) {
        return new Promise((resolve, reject) => {
          const queue = waiting.get(command) ?? [];
          queue.push({ resolve, reject });
          waiting.set(command, queue);
        });
      }
      if (!Object.hasOwn(fake.answers, command)) return Promise.reject(`command ${command} is not available yet`);
      const answer = fake.answers[command];
      if (answer && typeof answer === 'object' && Object.hasOwn(answer, '__error')) return Promise.reject(answer.__error);
      return Promise.resolve(copy(answer));
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    window: Object.freeze({
      startDragging: window_operation('startDragging'),
      toggleMaximize: window_operation('toggleMaximize'),
      // A query, not an operation: answered from `answers['window.isMaximized']`, not logged.
      isMaximized: () => Promise.resolve(fake.answers['window.isMaximized'] === true),
      minimize: window_operation('minimize'),
      close: window_operation('close'),
    }),
  });
}

/** A `TabView` as the native side sends it, with `fields` over plain defaults. */
export function tab_view(id, fields = {}) {
  const url = fields.url ?? 'https://example.com/';
  return {
    id,
    label: id,
    title: 'Example Domain',
    url,
    active: false,
    loading: false,
    pending: false,
    target: { kind: 'web', url },
    favicon: null,
    pdf: false,
    pinned: false,
    audio: false,
    muted: false,
    autofill: [],
    group_id: null,
    group_name: null,
    group_color: null,
    group_collapsed: false,
    ...fields,
  };
}

export const SETTINGS = {
  searchEngine: 'google',
  startup: 'restore',
  chromeBehaviour: 'always',
  homepage: null,
  defaultZoom: 1,
  newTabRecents: true,
  showBookmarksBar: false,
  memorySaver: false,
  energySaver: false,
  autofill: true,
  zoomMin: 0.25,
  zoomMax: 5,
  searchEngines: [
    { value: 'google', label: 'Google' },
    { value: 'duckDuckGo', label: 'DuckDuckGo' },
    { value: 'bing', label: 'Bing' },
    { value: 'brave', label: 'Brave' },
  ],
  startupOptions: [
    { value: 'restore', label: 'Reopen previous tabs' },
    { value: 'newTab', label: 'New Tab page' },
  ],
  chromeOptions: [
    { value: 'always', label: 'Always visible' },
    { value: 'autoHide', label: 'Hide until pointer reaches top' },
  ],
};

export const LINUX_MAIN = { kind: 'main', chrome: 'full', isPrivate: false, platform: 'linux' };

/** Answers for a window that has finished first-run setup and holds `tabs`. */
export function ready_window(tabs, extra = {}) {
  return {
    account_status: { signedIn: false, userId: null, email: null, expiresAt: null, profile: null },
    whats_new_state: { currentVersion: '1.0.0-preview.9', notesVersion: '1.0.0-preview.8', seenVersion: null, updated: false, unseen: true },
    window_info: LINUX_MAIN,
    get_tabs: tabs,
    set_chrome_height: null,
    bui_complete: true,
    browser_ui_ready: 'existing',
    get_bookmarks: [],
    get_bookmark_folders: [],
    get_downloads: [],
    get_browser_settings: SETTINGS,
    previous_run: { outcome: 'clean', version: '1.0.0-preview.9' },
    permission_prompts: [],
    tab_site_permissions: { origin: 'https://example.com', records: [] },
    ...extra,
  };
}

let browser;
let server;
let home;

/** Starts the server and the browser for the calling test file. */
export function use_browser() {
  before(async () => {
    mkdirSync(RESULTS_DIR, { recursive: true });
    server = await serve_dist(DIST_DIR);
    // Chromium writes its settings and the desktop's settings cache under the home folder: give it a
    // temporary one, so a test run leaves the person's own home as it was.
    home = mkdtempSync(join(tmpdir(), 'qv-chromium-home-'));
    const env = {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_DATA_HOME: join(home, 'data'),
    };
    browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: LAUNCH_ARGS, env });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (home) rmSync(home, { recursive: true, force: true });
  });
}

export function server_url() {
  return server.url;
}

/**
 * Opens the chrome for a window label with the fake bridge; collects page errors, policy refusals
 * and failed loads (console errors are kept apart: failed commands are written there on purpose).
 */
export async function open_chrome({ label = 'main', theme = null, answers = {}, deferred = [], size = { width: 1100, height: 720 }, color_scheme = 'light', clock = false, reduced_motion = 'no-preference' } = {}) {
  const context = await browser.newContext({ viewport: size, colorScheme: color_scheme, reducedMotion: reduced_motion });
  await context.addInitScript(install_bridge, { label, theme, answers, deferred });
  const page = await context.newPage();
  const problems = [];
  const console_errors = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') console_errors.push(message.text());
  });
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} ${response.url()}`);
  });
  page.on('requestfailed', (request) => problems.push(`failed: ${request.url()}`));
  if (clock) await page.clock.install();
  await page.goto(`${server.url}/index.html`);
  return { context, page, problems, console_errors };
}

/** The commands sent so far (window operations included), oldest first. */
export function calls(page) {
  return page.evaluate(() => window.__fake.calls);
}

/** The arguments of every call of `command`, oldest first. */
export async function calls_of(page, command) {
  return (await calls(page)).filter((call) => call.command === command).map((call) => call.args);
}

export async function wait_for_call(page, command, count = 1) {
  await page.waitForFunction(
    ([name, wanted]) => window.__fake.calls.filter((call) => call.command === name).length >= wanted,
    [command, count],
  );
}

export function emit(page, event, payload = null) {
  return page.evaluate(([name, value]) => window.__fake.emit(name, value), [event, payload]);
}

export function set_answer(page, command, value) {
  return page.evaluate(([name, answer]) => {
    window.__fake.answers[name] = answer;
  }, [command, value]);
}

/** Forgets the calls so far, so a test can look at what one action sends. */
export function clear_calls(page) {
  return page.evaluate(() => {
    window.__fake.calls.length = 0;
  });
}

export async function screenshot(page, name) {
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: join(RESULTS_DIR, name) });
}
