import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { format_when } from '../../src/page_data/format_when';
import { use_bookmark_list } from '../../src/page_data/use_bookmark_list';
import { use_command_list } from '../../src/page_data/use_command_list';
import { use_download_list } from '../../src/page_data/use_download_list';
import { use_history_list } from '../../src/page_data/use_history_list';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

afterEach(remove_fake_bridge);

/** A read whose answers the test hands out one by one. */
function scripted_read() {
  const pending: { resolve(value: string[]): void; reject(failure: unknown): void }[] = [];
  return {
    read: () => new Promise<string[]>((resolve, reject) => pending.push({ resolve, reject })),
    answer: (value: string[]) => act(async () => pending.shift()!.resolve(value)),
    fail: (text: string) => act(async () => pending.shift()!.reject(text)),
    waiting: () => pending.length,
  };
}

describe('use_command_list', () => {
  it('loads, keeps the items over a failed read with its error text, and recovers on the next read', async () => {
    const bridge = install_fake_bridge('main');
    const script = scripted_read();
    const { result } = renderHook(() => use_command_list(script.read, 'things-changed'));
    expect(result.current).toMatchObject({ items: [], loading: true, error: null });

    await script.answer(['a', 'b']);
    expect(result.current).toMatchObject({ items: ['a', 'b'], loading: false, error: null });

    act(() => bridge.emit('things-changed', { ignored: true }));
    expect(result.current.loading).toBe(true);
    await script.fail('disk is gone');
    expect(result.current).toMatchObject({ items: ['a', 'b'], loading: false, error: 'disk is gone' });

    act(() => void result.current.reload());
    await script.answer(['c']);
    expect(result.current).toMatchObject({ items: ['c'], loading: false, error: null });
  });

  it('keeps the newest read when reads answer out of order', async () => {
    const bridge = install_fake_bridge('main');
    const pending: ((value: string[]) => void)[] = [];
    const read = () => new Promise<string[]>((resolve) => pending.push(resolve));
    const { result } = renderHook(() => use_command_list(read, 'things-changed'));
    act(() => bridge.emit('things-changed'));
    expect(pending).toHaveLength(2);

    await act(async () => pending[1]!(['newer']));
    expect(result.current).toMatchObject({ items: ['newer'], loading: false });
    await act(async () => pending[0]!(['older']));
    expect(result.current).toMatchObject({ items: ['newer'], loading: false });
  });

  it('stops listening when the component goes away', () => {
    const bridge = install_fake_bridge('main');
    const script = scripted_read();
    const { unmount } = renderHook(() => use_command_list(script.read, 'things-changed'));
    expect(bridge.listener_count('things-changed')).toBe(1);
    unmount();
    expect(bridge.listener_count('things-changed')).toBe(0);
  });
});

describe('page list hooks', () => {
  it('history changes read the list again only after they succeeded', async () => {
    let history = [{ url: 'https://a/', visited_at: 1 }];
    const bridge = install_fake_bridge('main', {
      get_history: () => history,
      remove_visit: () => {
        history = [];
        return true;
      },
      clear_history: () => {
        throw 'locked';
      },
    });
    const { result } = renderHook(() => use_history_list());
    await waitFor(() => expect(result.current.items).toHaveLength(1));
    await act(() => result.current.remove('https://a/', 1));
    expect(result.current.items).toEqual([]);
    await expect(result.current.clear()).rejects.toBe('locked');
    expect(bridge.sent()).toEqual(['get_history', 'remove_visit', 'get_history', 'clear_history']);
    expect(bridge.invoke).toHaveBeenCalledWith('remove_visit', { url: 'https://a/', visitedAt: 1 });
  });

  it('downloads follow "downloads-changed"; a control sends its command without a read of its own', async () => {
    const bridge = install_fake_bridge('main', { get_downloads: [], control_download: null });
    const { result } = renderHook(() => use_download_list());
    await waitFor(() => expect(result.current.loading).toBe(false));
    await act(() => result.current.control(4, 'pause'));
    act(() => bridge.emit('downloads-changed'));
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(bridge.sent()).toEqual(['get_downloads', 'control_download', 'get_downloads']);
  });

  it('bookmarks read their folders with every read; a failed folder read shows no error', async () => {
    let folders_fail = false;
    const bridge = install_fake_bridge('main', {
      get_bookmarks: [],
      get_bookmark_folders: () => {
        if (folders_fail) throw 'no folders';
        return [{ id: 1, name: 'Work', parent: null, position: 0 }];
      },
      rename_bookmark: true,
      pick_bookmarks_file: 3,
    });
    const { result } = renderHook(() => use_bookmark_list());
    await waitFor(() => expect(result.current.folders).toHaveLength(1));
    await act(() => result.current.rename(5, 'New'));
    expect(bridge.invoke).toHaveBeenCalledWith('rename_bookmark', { id: 5, title: 'New' });
    folders_fail = true;
    let imported: number | null = null;
    await act(async () => {
      imported = await result.current.importFile();
    });
    expect(imported).toBe(3);
    expect(result.current.folders).toEqual([]);
    expect(result.current.error).toBeNull();
    expect(bridge.sent()).toEqual([
      'get_bookmark_folders', 'get_bookmarks', 'rename_bookmark', 'get_bookmark_folders', 'get_bookmarks',
      'pick_bookmarks_file', 'get_bookmark_folders', 'get_bookmarks',
    ]);
  });
});

describe('format_when', () => {
  it.each([[0, ''], [null, ''], [undefined, '']])('%j is an empty text', (time, text) => {
    expect(format_when(time)).toBe(text);
  });

  it('writes year, short month, day, hour and minute', () => {
    const text = format_when(Date.UTC(2026, 2, 7, 12, 5));
    expect(text).toMatch(/2026/);
    expect(text).toMatch(/Mar/);
    expect(text).toMatch(/\b7\b/);
  });
});
