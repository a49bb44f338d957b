import { vi } from 'vitest';
import type { QuorvaneBridge } from '../../src/bridge/platform';

/**
 * Stands in for the page bridge the native side injects, the way it does: as
 * `window.__QUORVANE__`, before the chrome's code runs. Every command is refused unless the test
 * answers it through `invoke`'s mock.
 */
export function install_fake_bridge(label: string) {
  const bridge = {
    label,
    invoke: vi.fn<QuorvaneBridge['invoke']>((command) => Promise.reject(`Command ${command} not found`)),
    listen: vi.fn<QuorvaneBridge['listen']>(() => () => {}),
    window: {
      startDragging: vi.fn(() => Promise.resolve()),
      toggleMaximize: vi.fn(() => Promise.resolve()),
      minimize: vi.fn(() => Promise.resolve()),
      close: vi.fn(() => Promise.resolve()),
    },
  };
  window.__QUORVANE__ = Object.freeze(bridge);
  return bridge;
}

export function remove_fake_bridge(): void {
  delete window.__QUORVANE__;
}
