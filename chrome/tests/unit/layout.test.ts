import { describe, expect, it } from 'vitest';
import { chrome_is_collapsed, type ChromeHolds } from '../../src/layout/auto_hide';
import { group_color_value } from '../../src/tabs/group_colors';
import { drop_index_for } from '../../src/tabs/drop_index';
import { popup_address } from '../../src/shell/popup_address';
import { is_loadable_favicon } from '../../src/tabs/favicon_address';
import { next_tab_list } from '../../src/shell/use_tab_list';
import type { TabView } from '../../src/bridge/native_types';

const NOTHING: ChromeHolds = {
  pointer_over_chrome: false,
  address_editing: false,
  suggestions_open: false,
  find_open: false,
  active_tab_is_pdf: false,
  prompts_pending: false,
  downloads: [],
  tab_search_open: false,
};

describe('auto-hidden chrome', () => {
  it.each<[string, Partial<ChromeHolds>, boolean]>([
    ['nothing holds it', {}, true],
    ['the pointer is over it', { pointer_over_chrome: true }, false],
    ['the address bar is edited', { address_editing: true }, false],
    ['the suggestion list is open', { suggestions_open: true }, false],
    ['the find bar is open', { find_open: true }, false],
    ['the active tab shows a PDF', { active_tab_is_pdf: true }, false],
    ['a permission prompt waits', { prompts_pending: true }, false],
    ['the tab search is open', { tab_search_open: true }, false],
    ['a download runs (dismissed or not)', { downloads: [{ state: 'done' }, { state: 'running' }] }, false],
    ['a download is paused', { downloads: [{ state: 'paused' }] }, false],
    ['downloads are over', { downloads: [{ state: 'done' }, { state: 'failed' }, { state: 'cancelled' }] }, true],
  ])('collapses in auto-hide mode when %s: %s', (_case, holds, collapsed) => {
    expect(chrome_is_collapsed('autoHide', { ...NOTHING, ...holds })).toBe(collapsed);
    expect(chrome_is_collapsed('always', { ...NOTHING, ...holds })).toBe(false);
  });
});

describe('drop_index_for', () => {
  // A B C D, 100px wide each, midpoints at 50, 150, 250, 350.
  const strip = [0, 100, 200, 300].map((left) => ({ left, width: 100 }));
  it.each([
    [10, 0],
    [50, 0],
    [51, 1],
    [260, 3],
    [900, 4],
  ])('x = %d -> %d', (x, index) => {
    expect(drop_index_for(strip, x)).toBe(index);
  });
});

describe('group_color_value', () => {
  it.each([
    ['teal', 'var(--quorvane-group-teal)'],
    ['grey', 'var(--quorvane-group-grey)'],
    [null, null],
    ['', null],
    ['magenta', 'var(--quorvane-group-magenta)'],
    ['sea-green_2', 'var(--quorvane-group-sea-green_2)'],
    ['red); background: url(x', null],
    ['red) , url(https://x.example/)', null],
  ])('%j -> %j', (color, value) => {
    expect(group_color_value(color)).toBe(value);
  });
});

describe('popup_address', () => {
  it.each([
    ['/b?x=1', 'https://a.example/p/q', 'https://a.example/b?x=1'],
    ['https://other.example/', 'https://a.example/', 'https://other.example/'],
    ['http://plain.example/', null, 'http://plain.example/'],
    ['/path', null, null],
    ['/path', '', null],
    ['/path', 'quorvane://newtab', null],
    ['javascript:alert(1)', 'https://a.example/', null],
    ['file:///etc/passwd', 'https://a.example/', null],
    ['data:text/html,x', 'https://a.example/', null],
    ['not an address', 'https://a.example/', null],
  ])('%j from %j -> %j', (url, active, opened) => {
    expect(popup_address(url, active)).toBe(opened);
  });
});

describe('next_tab_list', () => {
  const tab = (id: string, active: boolean) => ({ id, active }) as TabView;
  it('takes the active record of each list and keeps the previous id when a list has none', () => {
    let state = next_tab_list({ tabs: [], active_id: null }, [tab('tab-1', false), tab('tab-2', true)]);
    expect(state.active_id).toBe('tab-2');
    state = next_tab_list(state, [tab('tab-1', false)]);
    expect(state.active_id).toBe('tab-2');
    expect(state.tabs.map((t) => t.id)).toEqual(['tab-1']);
  });

  it('ignores a payload that is not a list', () => {
    const state = { tabs: [tab('tab-1', true)], active_id: 'tab-1' };
    expect(next_tab_list(state, null)).toBe(state);
    expect(next_tab_list(state, { tabs: [] })).toBe(state);
  });
});

describe('is_loadable_favicon', () => {
  it.each([
    ['https://a.example/favicon.ico', true],
    ['http://a.example/f.png', true],
    ['data:image/png;base64,AAAA', true],
    ['data:text/html,<b>x</b>', false],
    ['file:///home/u/icon.png', false],
    ['javascript:alert(1)', false],
    ['quorvane://newtab', false],
    ['not an address', false],
    ['', false],
    [null, false],
  ])('%j -> %s', (address, loadable) => {
    expect(is_loadable_favicon(address)).toBe(loadable);
  });
});
