import { act, fireEvent, screen, within } from '@testing-library/react';
import type { Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { boot_chrome } from '../../src/boot/boot_chrome';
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

describe('chrome boot', () => {
  it('mounts the first-run view for the window labelled "setup"', async () => {
    install_fake_bridge('setup');
    const view = within(await boot());
    expect(view.getByText('BASIC USER INITIALIZATION')).toBeTruthy();
    expect(view.getByRole('button', { name: 'Skip setup' })).toBeTruthy();
    expect(view.queryByRole('button', { name: 'Close' })).toBeNull();
  });

  it.each(['main', 'window-3', 'Setup', 'setup ', 'setup-2', ''])(
    'mounts the browser shell for the label %j',
    async (label) => {
      install_fake_bridge(label);
      const view = within(await boot());
      expect(view.getByRole('heading', { level: 1, name: 'Quorvane' })).toBeTruthy();
      expect(view.getByRole('button', { name: 'Close' })).toBeTruthy();
      expect(view.queryByText('BASIC USER INITIALIZATION')).toBeNull();
    },
  );

  it('mounts the browser shell in a document without the page bridge', async () => {
    const view = within(await boot());
    expect(view.getByRole('heading', { level: 1, name: 'Quorvane' })).toBeTruthy();
  });

  it('puts the theme on the root element and sends no command while booting', async () => {
    const bridge = install_fake_bridge('main');
    await boot();
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(bridge.invoke).not.toHaveBeenCalled();
  });

  it('drives the window through the bridge from the shell buttons', async () => {
    const bridge = install_fake_bridge('window-3');
    const view = within(await boot());
    fireEvent.click(view.getByRole('button', { name: 'Minimize' }));
    fireEvent.click(view.getByRole('button', { name: 'Maximize' }));
    fireEvent.click(view.getByRole('button', { name: 'Close' }));
    expect(bridge.window.minimize).toHaveBeenCalledTimes(1);
    expect(bridge.window.toggleMaximize).toHaveBeenCalledTimes(1);
    expect(bridge.window.close).toHaveBeenCalledTimes(1);
  });
});

describe('first-run view', () => {
  it('finishes setup through complete_bui and shows the fixed text when the native side refuses', async () => {
    const bridge = install_fake_bridge('setup');
    vi.spyOn(console, 'error').mockImplementation(() => {});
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
