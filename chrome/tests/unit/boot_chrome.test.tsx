import { act, fireEvent, screen, within } from '@testing-library/react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { boot_chrome } from '../../src/boot/boot_chrome';
import { reload_theme_preference } from '../../src/theme/theme_store';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

let mounted: { root: Root; container: HTMLElement } | null = null;

async function boot(): Promise<HTMLElement> {
  const container = document.createElement('div');
  container.id = 'root';
  document.body.append(container);
  let root!: Root;
  await act(async () => {
    root = boot_chrome(container);
  });
  mounted = { root, container };
  return container;
}

/** Lets pending command answers (and what they start) settle. */
async function settle(): Promise<void> {
  for (let round = 0; round < 5; round += 1) {
    await act(async () => {
      await Promise.resolve();
    });
  }
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  if (mounted) {
    const { root, container } = mounted;
    act(() => root.unmount());
    container.remove();
    mounted = null;
  }
  remove_fake_bridge();
  document.documentElement.removeAttribute('data-theme');
});

const LINUX_WINDOW = { kind: 'main', chrome: 'full', isPrivate: false, platform: 'linux' };

describe('chrome boot', () => {
  it('mounts the first-run view for the window labelled "setup"', async () => {
    install_fake_bridge('setup');
    const view = within(await boot());
    expect(view.getByText('BASIC USER INITIALIZATION')).toBeTruthy();
    expect(view.getByRole('button', { name: 'Skip setup' })).toBeTruthy();
    expect(view.queryByRole('tablist')).toBeNull();
  });

  it.each(['main', 'window-3', 'Setup', 'setup ', 'setup-2', ''])(
    'mounts the browser shell for the label %j',
    async (label) => {
      install_fake_bridge(label, { window_info: LINUX_WINDOW });
      const view = within(await boot());
      await settle();
      expect(view.getByRole('tablist', { name: 'Browser tabs' })).toBeTruthy();
      expect(view.getByRole('region', { name: 'Browser content' })).toBeTruthy();
      expect(view.getByRole('button', { name: 'Close' })).toBeTruthy();
      expect(view.queryByText('BASIC USER INITIALIZATION')).toBeNull();
    },
  );

  it('mounts the browser shell in a document without the page bridge, keeping its empty state', async () => {
    const view = within(await boot());
    await settle();
    expect(view.getByRole('tablist', { name: 'Browser tabs' }).children).toHaveLength(0);
    expect(console.error).toHaveBeenCalledWith('window_info failed:', 'the page bridge is not available in this document');
  });

  it('puts the theme on the root element before the view mounts', async () => {
    install_fake_bridge('main');
    const container = document.createElement('div');
    document.body.append(container);
    let theme_at_first_render: string | null = null;
    const observer = new MutationObserver(() => {
      theme_at_first_render ??= document.documentElement.getAttribute('data-theme');
    });
    observer.observe(container, { childList: true });
    await act(async () => {
      mounted = { root: boot_chrome(container), container };
    });
    observer.disconnect();
    expect(theme_at_first_render).toBe('light');
  });

  it('drives the window through the bridge from the window buttons once the window facts are known', async () => {
    const bridge = install_fake_bridge('window-3', { window_info: LINUX_WINDOW });
    const view = within(await boot());
    await settle();
    fireEvent.click(view.getByRole('button', { name: 'Minimize' }));
    fireEvent.click(view.getByRole('button', { name: 'Maximize' }));
    fireEvent.click(view.getByRole('button', { name: 'Close' }));
    expect(bridge.window.minimize).toHaveBeenCalledTimes(1);
    expect(bridge.window.toggleMaximize).toHaveBeenCalledTimes(1);
    expect(bridge.window.close).toHaveBeenCalledTimes(1);
  });

  it('draws no window buttons while window_info has not answered, and draws them when it is refused', async () => {
    let refuse: (reason: string) => void = () => {};
    install_fake_bridge('main', {
      window_info: () => {
        throw 'unused';
      },
    }).invoke.mockImplementation((command) =>
      command === 'window_info' ? new Promise((_resolve, reject) => (refuse = reject)) : Promise.reject('no'));
    const view = within(await boot());
    await settle();
    expect(view.queryByRole('button', { name: 'Close' })).toBeNull();
    await act(async () => refuse('command window_info is not available yet'));
    await settle();
    expect(view.getByRole('button', { name: 'Close' })).toBeTruthy();
  });

  it('draws the macOS window buttons at the left on macOS', async () => {
    install_fake_bridge('main', { window_info: { ...LINUX_WINDOW, platform: 'macos' } });
    const view = within(await boot());
    await settle();
    expect(view.getByRole('button', { name: 'Zoom' }).className).toBe('traffic-light traffic-light-zoom');
    expect(view.queryByRole('button', { name: 'Maximize' })).toBeNull();
  });
});

describe('ready handshake under strict mode', () => {
  it('runs browser_ui_ready once when bui_complete answers true, then reads the tabs', async () => {
    const bridge = install_fake_bridge('main', { bui_complete: true, browser_ui_ready: 'existing', get_tabs: [] });
    await boot();
    await settle();
    const sent = bridge.sent();
    expect(sent.filter((name) => name === 'browser_ui_ready')).toHaveLength(1);
    expect(sent.lastIndexOf('get_tabs')).toBeGreaterThan(sent.indexOf('browser_ui_ready'));
    // The strict mode's second mount left exactly one listener in place.
    expect(bridge.listener_count('bui-completed')).toBe(1);
  });

  it('waits for "bui-completed" on a first run, re-reads the theme and then runs once', async () => {
    const bridge = install_fake_bridge('main', { bui_complete: false, browser_ui_ready: 'fresh', get_tabs: [] });
    await boot();
    await settle();
    expect(bridge.sent()).not.toContain('browser_ui_ready');
    localStorage.setItem('quorvane-theme', 'dark');
    try {
      await act(async () => {
        bridge.emit('bui-completed');
        bridge.emit('bui-completed');
      });
      await settle();
      expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
      expect(bridge.sent().filter((name) => name === 'browser_ui_ready')).toHaveLength(1);
    } finally {
      localStorage.removeItem('quorvane-theme');
      reload_theme_preference();
    }
  });

  it('drops the ready step of a view that unmounted before the answer came', async () => {
    let answer_ready: (value: unknown) => void = () => {};
    const bridge = install_fake_bridge('main', {
      bui_complete: true,
      browser_ui_ready: () => new Promise((resolve) => (answer_ready = resolve)),
      get_tabs: [],
    });
    await boot();
    await settle();
    const reads_before = bridge.sent().filter((name) => name === 'get_tabs').length;
    act(() => mounted!.root.unmount());
    mounted!.container.remove();
    mounted = null;
    await act(async () => answer_ready('existing'));
    await settle();
    expect(bridge.sent().filter((name) => name === 'get_tabs')).toHaveLength(reads_before);
  });
});

describe('first-run view', () => {
  it('finishes setup through complete_bui and shows the fixed text when the native side refuses', async () => {
    const bridge = install_fake_bridge('setup');
    bridge.invoke.mockImplementation(() => Promise.reject('command complete_bui is not available yet'));
    await boot();
    const skip = screen.getByRole('button', { name: 'Skip setup' });

    await act(async () => {
      fireEvent.click(skip);
    });
    expect(bridge.invoke).toHaveBeenCalledWith('complete_bui', {});
    expect(screen.getByRole('alert').textContent).toBe('Could not finish setup.');
    expect((skip as HTMLButtonElement).disabled).toBe(false);
  });
});
