import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Bookmark, TabView } from '../../src/bridge/native_types';
import { use_page_bookmark } from '../../src/shell/page_bookmark';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

const tab = (fields: Partial<TabView>): TabView => {
  const url = fields.url ?? 'https://old.example/';
  return {
    id: 'tab-1', label: 'tab-1', title: 'Old page', url, active: true, loading: false, pending: false,
    target: { kind: 'web', url }, favicon: null, pdf: false, pinned: false, audio: false, muted: false, autofill: [],
    group_id: null, group_name: null, group_color: null, group_collapsed: false, ...fields,
  };
};

// The tab as the native side shows a typed "docs.example" whose https try gets no answer and falls back
// to http: the address bar shows each try at once, the title stays the old page's until a page commits.
const HTTPS_TRY = tab({ url: 'https://docs.example/', title: 'Old page', loading: true, pending: true });
const HTTP_TRY = tab({ url: 'http://docs.example/', title: 'Old page', loading: true, pending: true });
const COMMITTED = tab({ url: 'http://docs.example/', title: 'http://docs.example/', loading: true });
const TITLED = tab({ url: 'http://docs.example/', title: 'Docs', loading: true });

function setup(first: TabView) {
  const bridge = install_fake_bridge('main', { add_bookmark: (args: Record<string, unknown>) => ({ id: 1, ...args }) });
  const bookmarks: Bookmark[] = [];
  const hook = renderHook(({ active }) => use_page_bookmark(active, bookmarks, 0, () => 1), {
    initialProps: { active: first as TabView | null },
  });
  const added = () => bridge.invoke.mock.calls.filter(([command]) => command === 'add_bookmark').map(([, args]) => args);
  return { hook, added };
}

describe('use_page_bookmark', () => {
  afterEach(remove_fake_bridge);

  it('saves a settled page at once, with its own address and title', () => {
    const { hook, added } = setup(tab({}));
    act(() => hook.result.current.toggle());
    expect(added()).toEqual([{ url: 'https://old.example/', title: 'Old page', folder: null }]);
  });

  it('waits while a typed address has no answer, and saves the page that answered with its own title', () => {
    const { hook, added } = setup(HTTPS_TRY);
    act(() => hook.result.current.toggle(7));
    for (const step of [HTTP_TRY, COMMITTED]) {
      hook.rerender({ active: step });
      expect(added()).toEqual([]);
    }
    hook.rerender({ active: TITLED });
    expect(added()).toEqual([{ url: 'http://docs.example/', title: 'Docs', folder: 7 }]);
  });

  it('saves a page without a title of its own with its address once it has loaded', () => {
    const { hook, added } = setup(HTTPS_TRY);
    act(() => hook.result.current.toggle());
    hook.rerender({ active: { ...COMMITTED, loading: false } });
    expect(added()).toEqual([{ url: 'http://docs.example/', title: 'http://docs.example/', folder: null }]);
  });

  it.each([
    ['the load fails', tab({ url: 'http://docs.example/', target: { kind: 'failed', url: 'http://docs.example/', reason: 'offline' } })],
    ['another tab becomes active', tab({ id: 'tab-2', label: 'tab-2' })],
    ['the window has no tab', null],
  ])('drops a waiting bookmark when %s', (_, next) => {
    const { hook, added } = setup(HTTPS_TRY);
    act(() => hook.result.current.toggle());
    hook.rerender({ active: next });
    hook.rerender({ active: TITLED });
    expect(added()).toEqual([]);
  });
});

describe('the star after a press', () => {
  afterEach(remove_fake_bridge);

  const PAGE = tab({ url: 'https://docs.example/', title: 'Docs' });
  const SAVED: Bookmark = { id: 9, url: 'https://docs.example/', title: 'Docs', added_at: 1, folder: null, position: 0 };

  // The shell's list as the hook sees it: the list shown, the number of the read that answered it,
  // and the reads started (each press's answer starts one).
  function shell(first: Bookmark[]) {
    const bridge = install_fake_bridge('main', { add_bookmark: SAVED, remove_bookmark: true });
    let reads = 1;
    const hook = renderHook(({ list, read }) => use_page_bookmark(PAGE, list, read, () => ++reads), {
      initialProps: { list: first, read: 1 },
    });
    const pressed = () => hook.result.current.bookmark !== undefined;
    const press = async () => {
      await act(async () => hook.result.current.toggle());
    };
    const commands = () => bridge.invoke.mock.calls.map(([command]) => command);
    return { hook, pressed, press, reads: () => reads, commands };
  }

  it('shows an add at once and keeps it while lists read before the answer arrive, until a later list is shown', async () => {
    const { hook, pressed, press, reads } = shell([]);
    await press();
    expect(pressed()).toBe(true);
    // The event's read, started before the answer, may still answer without the page.
    hook.rerender({ list: [], read: reads() - 1 });
    expect(pressed()).toBe(true);
    // The list read after the answer is the truth from then on, whatever it holds.
    hook.rerender({ list: [], read: reads() });
    expect(pressed()).toBe(false);
    hook.rerender({ list: [SAVED], read: reads() + 1 });
    expect(pressed()).toBe(true);
  });

  it('shows a removal at once, and a second press then adds the page again rather than removing it twice', async () => {
    const { hook, pressed, press, commands } = shell([SAVED]);
    await press();
    expect(pressed()).toBe(false);
    await press();
    expect(pressed()).toBe(true);
    expect(commands()).toEqual(['remove_bookmark', 'add_bookmark']);
    expect(hook.result.current.bookmark).toEqual(SAVED);
  });
});
