import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { SettingsView } from '../../src/bridge/native_types';
import { SettingsPage } from '../../src/settings/SettingsPage';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

afterEach(() => {
  cleanup();
  remove_fake_bridge();
});

const SETTINGS: SettingsView = {
  searchEngine: 'google',
  startup: 'restore',
  chromeBehaviour: 'always',
  homepage: 'https://home.example/',
  defaultZoom: 0.33,
  newTabRecents: true,
  showBookmarksBar: false,
  memorySaver: false,
  energySaver: false,
  autofill: true,
  zoomMin: 0.25,
  zoomMax: 5,
  searchEngines: [{ value: 'google', label: 'Google' }, { value: 'bing', label: 'Bing' }],
  startupOptions: [{ value: 'restore', label: 'Reopen previous tabs' }, { value: 'newTab', label: 'New Tab page' }],
  chromeOptions: [{ value: 'always', label: 'Always visible' }, { value: 'autoHide', label: 'Hide until pointer reaches top' }],
};

async function open_settings() {
  const bridge = install_fake_bridge('main', {
    get_browser_settings: SETTINGS,
    get_download_dir: null,
    permission_sites: [],
    ...Object.fromEntries(
      ['set_chrome_behaviour', 'set_default_zoom', 'set_new_tab_recents', 'set_show_bookmarks_bar', 'set_search_engine', 'set_startup',
        'set_homepage', 'set_memory_saver', 'set_energy_saver', 'set_autofill'].map((name) => [name, () => ({ ...SETTINGS })]),
    ),
  });
  render(<SettingsPage tabId="tab-1" navigate={() => {}} openRoute={() => {}} />);
  await waitFor(() => expect((screen.getByLabelText('Memory Saver') as HTMLInputElement).disabled).toBe(false));
  // The homepage field takes the stored value a moment after the controls are enabled.
  await waitFor(() => expect((screen.getByLabelText('Homepage') as HTMLInputElement).value).toBe(SETTINGS.homepage));
  bridge.invoke.mockClear();
  return bridge;
}

const group = (name: string) => within(screen.getByRole('group', { name }));

describe('settings controls', () => {
  it.each([
    ['Browser chrome choice', () => fireEvent.click(group('Browser chrome').getByRole('button', { name: 'Hide until pointer reaches top' })),
      'set_chrome_behaviour', { behaviour: 'autoHide' }],
    ['zoom list', () => fireEvent.change(screen.getByLabelText('Default page zoom'), { target: { value: '1.25' } }), 'set_default_zoom', { zoom: 1.25 }],
    ['recent sites switch', () => fireEvent.click(screen.getByLabelText('Show recent sites on New Tab')), 'set_new_tab_recents', { show: false }],
    ['bookmark bar switch', () => fireEvent.click(screen.getByLabelText('Show the bookmark bar')), 'set_show_bookmarks_bar', { show: true }],
    ['search engine list', () => fireEvent.change(screen.getByLabelText('Search engine'), { target: { value: 'bing' } }), 'set_search_engine', { engine: 'bing' }],
    ['startup choice', () => fireEvent.click(group('On startup').getByRole('button', { name: 'New Tab page' })), 'set_startup', { startup: 'newTab' }],
    ['Memory Saver switch', () => fireEvent.click(screen.getByLabelText('Memory Saver')), 'set_memory_saver', { enabled: true }],
    ['Energy Saver switch', () => fireEvent.click(screen.getByLabelText('Energy Saver')), 'set_energy_saver', { enabled: true }],
    ['field detection switch', () => fireEvent.click(screen.getByLabelText('Detect fillable fields')), 'set_autofill', { enabled: false }],
    ['homepage left with blanks', () => {
      const field = screen.getByLabelText('Homepage');
      fireEvent.change(field, { target: { value: '   ' } });
      fireEvent.blur(field);
    }, 'set_homepage', { homepage: null }],
    ['homepage committed by Enter', () => {
      const field = screen.getByLabelText('Homepage');
      fireEvent.change(field, { target: { value: ' next.example ' } });
      fireEvent.keyDown(field, { key: 'Enter' });
    }, 'set_homepage', { homepage: 'next.example' }],
  ] as const)('the %s sends its command with its exact arguments', async (_control, act_on, command, args) => {
    const bridge = await open_settings();
    act(() => act_on());
    await waitFor(() => expect(bridge.invoke).toHaveBeenCalled());
    expect(bridge.invoke.mock.calls).toEqual([[command, args]]);
    bridge.invoke.mockClear();
  });

  it('text typed in the homepage field and not committed gives way to the next answer', async () => {
    const bridge = await open_settings();
    const field = screen.getByLabelText('Homepage') as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'typed but not left' } });
    expect(field.value).toBe('typed but not left');
    fireEvent.click(screen.getByLabelText('Memory Saver'));
    await waitFor(() => expect(bridge.invoke).toHaveBeenCalledWith('set_memory_saver', { enabled: true }));
    await waitFor(() => expect(field.value).toBe('https://home.example/'));
    expect(bridge.invoke.mock.calls.map(([command]) => command)).toEqual(['set_memory_saver']);
  });

  it('a stored zoom outside the list selects no entry, and any entry can then be chosen', async () => {
    const bridge = await open_settings();
    const zoom = screen.getByLabelText('Default page zoom') as HTMLSelectElement;
    expect(zoom.value).toBe('');
    expect(zoom.selectedOptions[0]?.textContent).toBe('');
    fireEvent.change(zoom, { target: { value: '0.5' } });
    await waitFor(() => expect(bridge.invoke).toHaveBeenCalledWith('set_default_zoom', { zoom: 0.5 }));
  });
});
