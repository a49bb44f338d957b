import { describe, expect, it, vi } from 'vitest';
import { create_theme_store, THEME_STORAGE_KEY, type ThemeEnvironment } from '../../src/theme/theme_store';

/** A local storage holding `stored` under the theme key, and a system colour scheme we can flip. */
function environment(stored: string | null, system_dark = false) {
  const values = new Map<string, string>();
  if (stored !== null) values.set(THEME_STORAGE_KEY, stored);
  const storage = {
    getItem: vi.fn((key: string) => values.get(key) ?? null),
    setItem: vi.fn((key: string, value: string) => void values.set(key, value)),
  };
  const change_listeners: (() => void)[] = [];
  const dark_scheme = {
    matches: system_dark,
    addEventListener: (_type: 'change', listener: () => void) => void change_listeners.push(listener),
  };
  const root = document.createElement('div');
  const env: ThemeEnvironment = { storage, dark_scheme, root };
  return {
    env,
    values,
    storage,
    root,
    set_system_dark(dark: boolean) {
      dark_scheme.matches = dark;
      change_listeners.forEach((listener) => listener());
    },
  };
}

describe('ThemeStore', () => {
  it.each([
    ['light', false, 'light', 'light'],
    ['dark', false, 'dark', 'dark'],
    ['system', true, 'system', 'dark'],
    ['system', false, 'system', 'light'],
    ['Dark', true, 'system', 'dark'],
    ['Dark', false, 'system', 'light'],
    [' light', false, 'system', 'light'],
    ['', true, 'system', 'dark'],
    [null, false, 'system', 'light'],
  ])('reads the stored value %j (system dark: %s) as preference %s, effective %s',
    (stored, system_dark, preference, effective) => {
      const store = create_theme_store(environment(stored, system_dark).env);
      expect(store.theme_preference()).toBe(preference);
      expect(store.effective_theme()).toBe(effective);
    });

  it('reads "system" when the engine refuses local storage', () => {
    const fixture = environment('dark');
    fixture.storage.getItem.mockImplementation(() => {
      throw new Error('SecurityError');
    });
    expect(create_theme_store(fixture.env).theme_preference()).toBe('system');
  });

  it('writes nothing to the root element until the theme is applied', () => {
    const fixture = environment('dark');
    const store = create_theme_store(fixture.env);
    expect(fixture.root.hasAttribute('data-theme')).toBe(false);
    store.apply_theme();
    expect(fixture.root.getAttribute('data-theme')).toBe('dark');
  });

  it('toggling from "system" under a dark system scheme stores "light" and stops following the system', () => {
    const fixture = environment(null, true);
    const store = create_theme_store(fixture.env);
    store.apply_theme();
    const listener = vi.fn();
    store.subscribe_theme(listener);

    store.toggle_theme();
    expect(fixture.values.get(THEME_STORAGE_KEY)).toBe('light');
    expect(store.theme_preference()).toBe('light');
    expect(fixture.root.getAttribute('data-theme')).toBe('light');
    expect(listener).toHaveBeenCalledTimes(1);

    fixture.set_system_dark(false);
    fixture.set_system_dark(true);
    expect(fixture.root.getAttribute('data-theme')).toBe('light');
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it('follows the system scheme while the preference is "system"', () => {
    const fixture = environment('system', false);
    const store = create_theme_store(fixture.env);
    const listener = vi.fn();
    store.subscribe_theme(listener);

    fixture.set_system_dark(true);
    expect(store.effective_theme()).toBe('dark');
    expect(fixture.root.getAttribute('data-theme')).toBe('dark');
    expect(listener).toHaveBeenCalledTimes(1);
    expect(fixture.storage.setItem).not.toHaveBeenCalled();
  });

  it('a forced theme ignores set and toggle: storage, root element and listeners stay as they were', () => {
    const fixture = environment('light');
    const store = create_theme_store(fixture.env);
    const listener = vi.fn();
    store.subscribe_theme(listener);

    store.force_theme('dark');
    expect(store.theme_is_forced()).toBe(true);
    expect(store.effective_theme()).toBe('dark');
    expect(fixture.root.getAttribute('data-theme')).toBe('dark');
    expect(listener).toHaveBeenCalledTimes(1);

    store.set_theme_preference('system');
    store.toggle_theme();
    expect(fixture.storage.setItem).not.toHaveBeenCalled();
    expect(store.theme_preference()).toBe('light');
    expect(fixture.root.getAttribute('data-theme')).toBe('dark');
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it('setting the current preference again stores nothing and announces nothing', () => {
    const fixture = environment('dark');
    const store = create_theme_store(fixture.env);
    const listener = vi.fn();
    store.subscribe_theme(listener);
    store.set_theme_preference('dark');
    expect(fixture.storage.setItem).not.toHaveBeenCalled();
    expect(listener).not.toHaveBeenCalled();
  });

  it('keeps a new preference for the document when storing it fails', () => {
    const fixture = environment('light');
    fixture.storage.setItem.mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    const store = create_theme_store(fixture.env);
    store.set_theme_preference('dark');
    expect(store.theme_preference()).toBe('dark');
    expect(fixture.root.getAttribute('data-theme')).toBe('dark');
  });

  it('picks up a preference another chrome document stored when reloaded', () => {
    const fixture = environment(null, false);
    const store = create_theme_store(fixture.env);
    store.apply_theme();
    const listener = vi.fn();
    store.subscribe_theme(listener);

    fixture.values.set(THEME_STORAGE_KEY, 'dark');
    expect(store.effective_theme()).toBe('light');
    store.reload_theme_preference();
    expect(store.theme_preference()).toBe('dark');
    expect(fixture.root.getAttribute('data-theme')).toBe('dark');
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it('stops calling a listener once its remover ran, and keeps calling the others', () => {
    const fixture = environment('light');
    const store = create_theme_store(fixture.env);
    const removed = vi.fn();
    const kept = vi.fn();
    const remove = store.subscribe_theme(removed);
    store.subscribe_theme(kept);

    store.set_theme_preference('dark');
    remove();
    store.set_theme_preference('light');
    expect(removed).toHaveBeenCalledTimes(1);
    expect(kept).toHaveBeenCalledTimes(2);
  });
});
