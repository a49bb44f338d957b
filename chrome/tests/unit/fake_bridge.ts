import { vi } from 'vitest';
import type { QuorvaneBridge } from '../../src/bridge/platform';

/** A command's scripted answer: a value, or a function of the arguments (throw to refuse). */
export type FakeAnswer = unknown | ((args: Record<string, unknown>) => unknown);

/**
 * Stands in for the page bridge the native side injects, the way it does: as
 * `window.__QUORVANE__`, before the chrome's code runs. Commands with a scripted answer resolve
 * with it; every other command is refused like an unknown name. `emit` delivers an event to the
 * listeners the chrome registered.
 */
export function install_fake_bridge(label: string, answers: Record<string, FakeAnswer> = {}) {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const bridge = {
    label,
    invoke: vi.fn<QuorvaneBridge['invoke']>((command, args = {}) => {
      if (!Object.hasOwn(answers, command)) return Promise.reject(`Command ${command} not found`);
      const answer = answers[command];
      try {
        return Promise.resolve(typeof answer === 'function' ? (answer as (a: Record<string, unknown>) => unknown)(args) : answer);
      } catch (failure) {
        return Promise.reject(failure);
      }
    }),
    listen: vi.fn<QuorvaneBridge['listen']>((event, handler) => {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => {
        set.delete(handler);
      };
    }),
    window: {
      startDragging: vi.fn(() => Promise.resolve()),
      toggleMaximize: vi.fn(() => Promise.resolve()),
      isMaximized: vi.fn(() => Promise.resolve(false)),
      minimize: vi.fn(() => Promise.resolve()),
      close: vi.fn(() => Promise.resolve()),
    },
  };
  window.__QUORVANE__ = Object.freeze(bridge);
  return {
    ...bridge,
    answers,
    /** Delivers `event` to every listener registered for it now. */
    emit(event: string, payload: unknown = null) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
    listener_count(event: string) {
      return listeners.get(event)?.size ?? 0;
    },
    /** The names of the commands sent so far, in order. */
    sent(): string[] {
      return bridge.invoke.mock.calls.map(([command]) => command);
    },
  };
}

export function remove_fake_bridge(): void {
  delete window.__QUORVANE__;
}
