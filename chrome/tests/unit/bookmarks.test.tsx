import { act, cleanup, createEvent, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BAR_MORE_LIMIT, BAR_ROW_LIMIT, BookmarkBar } from '../../src/bookmarks/BookmarkBar';
import { cut_text, LABEL_MAX_CHARS } from '../../src/bookmarks/bookmark_text';
import { BookmarksPage } from '../../src/bookmarks/BookmarksPage';
import { fitting_count } from '../../src/bookmarks/bar_overflow';
import { folder_trail } from '../../src/bookmarks/bookmark_tree';
import {
  bookmark_drop_slot,
  browser_import_notice,
  drop_index,
  export_notice,
  import_notice,
} from '../../src/bookmarks/bookmarks_page_rules';
import type { Bookmark, BookmarkFolder } from '../../src/bridge/native_types';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

afterEach(() => {
  cleanup();
  remove_fake_bridge();
});

const folder = (id: number, name: string, parent: number | null = null): BookmarkFolder => ({ id, name, parent, added_at: 1, position: 0 });
const bookmark = (id: number, title: string, folder_id: number | null = null, url = `https://${id}.example/`): Bookmark =>
  ({ id, url, title, added_at: 1_700_000_000_000, folder: folder_id, position: id });

describe('bookmark tree and page rules', () => {
  it('walks a folder trail and stops on loops and missing parents', () => {
    const folders = [folder(1, 'Work'), folder(2, 'Projects', 1), folder(3, 'A', 4), folder(4, 'B', 3), folder(5, 'Lost', 99)];
    expect(folder_trail(folders, 2).map((f) => f.name)).toEqual(['Work', 'Projects']);
    expect(folder_trail(folders, 5).map((f) => f.name)).toEqual(['Lost']);
    expect(folder_trail(folders, 3).length).toBeLessThanOrEqual(folders.length + 1);
    expect(folder_trail(folders, null)).toEqual([]);
  });

  it('turns a slot into an index among the bookmark rows', () => {
    const rows = [0, 30, 60, 90].map((top) => ({ top, height: 30 }));
    expect(bookmark_drop_slot(rows, 5)).toBe(0);
    expect(bookmark_drop_slot(rows, 50)).toBe(2);
    expect(bookmark_drop_slot(rows, 500)).toBe(4);
    expect(drop_index(2, 2, false)).toBe(0);
    expect(drop_index(4, 2, true)).toBe(1);
    expect(drop_index(0, 2, true)).toBe(0);
  });

  it('words the import and export notices', () => {
    expect(import_notice(null)).toBeNull();
    expect(import_notice(0)).toBe('Nothing new to import - those pages are already saved.');
    expect(import_notice(1)).toBe('Imported 1 page.');
    expect(export_notice(3)).toBe('Exported 3 pages.');
    expect(browser_import_notice('Chromium', 0)).toBe('Nothing new from Chromium - those pages are already saved.');
    expect(browser_import_notice('Brave', 2)).toBe('Imported 2 pages from Brave.');
  });
});

describe('bookmark bar', () => {
  const folders = [folder(1, 'Work'), folder(2, 'Projects', 1), folder(3, 'Empty')];
  const bookmarks = [bookmark(10, 'Top'), bookmark(11, '', null, 'https://untitled.example/'), bookmark(12, 'In work', 1)];

  it('shows one level at a time and always goes back to the top level', () => {
    const open = vi.fn();
    const manage = vi.fn();
    const { container } = render(<BookmarkBar open bookmarks={bookmarks} folders={folders} onOpen={open} onManage={manage} />);
    const labels = () => Array.from(container.querySelectorAll('.bookmark-bar-label')).map((e) => e.textContent);
    expect(labels()).toEqual(['Work', 'Empty', 'Top', 'https://untitled.example/']);
    expect(screen.getByTitle('Work (1)')).toBeTruthy();
    fireEvent.click(screen.getByText('Top'));
    expect(open).toHaveBeenCalledWith('https://10.example/');

    fireEvent.click(screen.getByText('Work'));
    expect(labels()).toEqual(['Projects', 'In work']);
    fireEvent.click(screen.getByText('Projects'));
    const back = screen.getByLabelText('Back to the top level');
    expect(back.textContent).toBe('Work');
    expect(screen.getByText('This folder is empty.')).toBeTruthy();
    fireEvent.click(screen.getByText('This folder is empty.'));
    expect(manage).toHaveBeenCalledTimes(1);
    fireEvent.click(back);
    expect(labels()).toEqual(['Work', 'Empty', 'Top', 'https://untitled.example/']);
  });

  it('falls back to the top level when its folder goes, and hides its buttons while closed', () => {
    const { container, rerender } = render(
      <BookmarkBar open bookmarks={[]} folders={[folder(3, 'Empty')]} onOpen={() => {}} onManage={() => {}} />,
    );
    fireEvent.click(screen.getByText('Empty'));
    expect(screen.getByLabelText('Back to the top level').textContent).toBe('Bookmarks');
    rerender(<BookmarkBar open={false} bookmarks={[]} folders={[]} onOpen={() => {}} onManage={() => {}} />);
    const bar = container.querySelector('.bookmark-bar')!;
    expect(bar.classList.contains('is-open')).toBe(false);
    expect(bar.getAttribute('aria-hidden')).toBe('true');
    const hint = container.querySelector('.bookmark-bar-hint') as HTMLButtonElement;
    expect(hint.textContent).toBe('No bookmarks yet - save a page with the star, or import from another browser.');
    expect(hint.tabIndex).toBe(-1);
  });
});

describe('a large bookmark set in the bar', () => {
  it('draws only what can fit, a bounded overflow panel, and the rest a press away on the Bookmarks page', () => {
    const many = Array.from({ length: 5_000 }, (_, i) => bookmark(i + 1, `Page ${i}`));
    const manage = vi.fn();
    const { container } = render(<BookmarkBar open bookmarks={many} folders={[]} onOpen={() => {}} onManage={manage} />);
    expect(container.querySelectorAll('.bookmark-bar-items > .bookmark-bar-item')).toHaveLength(BAR_ROW_LIMIT);
    // jsdom lays nothing out, so every drawn item "fits"; the others wait behind the overflow button.
    const more = screen.getByLabelText(`${5_000 - BAR_ROW_LIMIT} more bookmarks`);
    fireEvent.click(more);
    const panel = container.querySelector('#bookmark-bar-more')!;
    expect(panel.querySelectorAll('.bookmark-bar-item')).toHaveLength(BAR_MORE_LIMIT);
    fireEvent.click(screen.getByText(`${5_000 - BAR_ROW_LIMIT - BAR_MORE_LIMIT} more on the Bookmarks page`));
    expect(manage).toHaveBeenCalledTimes(1);
    expect(container.querySelector('#bookmark-bar-more')).toBeNull();
  });

  it('draws a huge title and address cut, in the bar and on the page', async () => {
    const huge = 'T'.repeat(5_000_000);
    const long_url = `https://long.example/${'p'.repeat(100_000)}`;
    const { container, unmount } = render(
      <BookmarkBar open bookmarks={[bookmark(1, huge, null, long_url)]} folders={[]} onOpen={() => {}} onManage={() => {}} />,
    );
    const item = container.querySelector('.bookmark-bar-item') as HTMLElement;
    expect(item.textContent).toBe(cut_text(huge, LABEL_MAX_CHARS));
    expect(item.title.length).toBeLessThan(2100);
    unmount();

    install_fake_bridge('main', { get_bookmarks: [bookmark(1, huge, null, long_url)], get_bookmark_folders: [] });
    render(<BookmarksPage tabId="tab-1" navigate={() => {}} openRoute={() => {}} />);
    const row = await waitFor(() => {
      const drawn = document.querySelector<HTMLElement>('li[data-bookmark-id="1"]');
      if (!drawn) throw new Error('the row is not drawn yet');
      return drawn;
    });
    expect(row.textContent!.length).toBeLessThan(1000);
    expect(screen.getByLabelText(`Rename ${cut_text(huge, LABEL_MAX_CHARS)}`)).toBeTruthy();
  });

  it.each<[string, string, number, string]>([
    ['a short text stays whole', 'Reading list', 20, 'Reading list'],
    ['a text of exactly the bound stays whole', 'abcde', 5, 'abcde'],
    ['a longer one ends in an ellipsis', 'abcdefgh', 5, 'abcde…'],
    ['a pair of surrogates counts as one character and is never split', '😀😀😀', 2, '😀😀…'],
  ])('cut_text: %s', (_case, text, max, shown) => {
    expect(cut_text(text, max)).toBe(shown);
  });
});

describe('bookmarks page', () => {
  function open_page(answers: Record<string, unknown>) {
    const bridge = install_fake_bridge('main', { get_bookmarks: [], get_bookmark_folders: [], ...answers });
    const navigate = vi.fn();
    render(<BookmarksPage tabId="tab-1" navigate={navigate} openRoute={() => {}} />);
    return { bridge, navigate };
  }

  it('lists folders with counts, opens them with a breadcrumb and searches every folder', async () => {
    const { navigate } = open_page({
      get_bookmarks: [bookmark(10, 'Alpha'), bookmark(12, 'Alpine', 1), bookmark(13, 'Beta', 1)],
      get_bookmark_folders: [folder(1, 'Work')],
    });
    await screen.findByText('2 pages');
    expect(screen.getByText('3 saved')).toBeTruthy();
    expect(screen.getByText('1 folder')).toBeTruthy();
    fireEvent.click(screen.getByText('Work'));
    expect(screen.getByRole('navigation', { name: 'Folder path' }).textContent).toContain('All bookmarks');
    expect(screen.getByText('Beta')).toBeTruthy();
    expect(screen.queryByText('Alpha')).toBeNull();
    fireEvent.click(screen.getByText('Beta'));
    expect(navigate).toHaveBeenCalledWith('https://13.example/');

    fireEvent.change(screen.getByLabelText('Search bookmarks'), { target: { value: ' alp ' } });
    expect(screen.getByText('2 matches across every folder.')).toBeTruthy();
    expect(screen.getByText('Top level ·', { exact: false })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Search bookmarks'), { target: { value: 'zzz' } });
    expect(screen.getByText('Nothing matches “zzz”.')).toBeTruthy();
  });

  it('creates a folder once, on Enter, not again when the input loses focus', async () => {
    const { bridge } = open_page({ create_bookmark_folder: folder(5, 'New') });
    await waitFor(() => expect(screen.getByText('No bookmarks yet')).toBeTruthy());
    fireEvent.click(screen.getByText('New folder'));
    const input = screen.getByLabelText('New folder name');
    fireEvent.change(input, { target: { value: '  Reading  ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    fireEvent.blur(input);
    await waitFor(() => expect(bridge.sent().filter((c) => c === 'create_bookmark_folder')).toHaveLength(1));
    expect(bridge.invoke).toHaveBeenCalledWith('create_bookmark_folder', { name: 'Reading', parent: null });
  });

  it('renames with Enter and ignores a blank edit', async () => {
    const { bridge } = open_page({ get_bookmarks: [bookmark(10, 'Alpha')], rename_bookmark: true });
    await screen.findByText('Alpha');
    fireEvent.click(screen.getByLabelText('Rename Alpha'));
    const input = screen.getByLabelText('Bookmark name');
    fireEvent.change(input, { target: { value: '   ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(bridge.sent()).not.toContain('rename_bookmark');
    fireEvent.click(screen.getByLabelText('Rename Alpha'));
    fireEvent.change(screen.getByLabelText('Bookmark name'), { target: { value: 'Omega' } });
    fireEvent.keyDown(screen.getByLabelText('Bookmark name'), { key: 'Enter' });
    await waitFor(() => expect(bridge.invoke).toHaveBeenCalledWith('rename_bookmark', { id: 10, title: 'Omega' }));
  });

  it('shows the notices of imports, exports and the browser search', async () => {
    let next: unknown = 2;
    open_page({
      get_bookmarks: [bookmark(10, 'Alpha')],
      pick_bookmarks_file: () => {
        if (next instanceof Error) throw next.message;
        return next;
      },
      pick_bookmarks_export_path: 1,
      find_browser_bookmarks: [{ browser: 'Chromium', profile: 'Default', path: '/c/Bookmarks', count: 1 }],
      import_found_bookmarks: 0,
    });
    await screen.findByText('Alpha');
    fireEvent.click(screen.getByText('Import from file'));
    await screen.findByText('Imported 2 pages.');
    next = new Error('not a bookmarks file: x');
    fireEvent.click(screen.getByText('Import from file'));
    await screen.findByText('Could not import: not a bookmarks file: x');
    fireEvent.click(screen.getByText('Export'));
    await screen.findByText('Exported 1 page.');
    fireEvent.click(screen.getByText('Look for browsers'));
    await screen.findByText('1 bookmark');
    expect(screen.getByText('Look again')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText('Import')));
    await screen.findByText('Nothing new from Chromium - those pages are already saved.');
    fireEvent.click(screen.getByLabelText('Dismiss'));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('disables Export with no bookmarks and says when no browser was found', async () => {
    open_page({ find_browser_bookmarks: [] });
    await screen.findByText('No bookmarks yet');
    expect((screen.getByText('Export').closest('button') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByText('Look for browsers'));
    await screen.findByText('No Chromium-based bookmarks found on this machine. You can still choose a file to import.');
  });

  const drag_data = () => {
    const values = new Map<string, string>();
    return { setData: (k: string, v: string) => values.set(k, v), getData: (k: string) => values.get(k) ?? '', effectAllowed: '', dropEffect: '' };
  };
  const row = (title: string) => screen.getByText(title).closest('li')!;
  // jsdom lays nothing out: each drawn row gets a 40 px box, in the order drawn.
  const lay_out_rows = () =>
    Array.from(document.querySelectorAll('li[data-slot]')).forEach((element, index) => {
      element.getBoundingClientRect = () => ({ top: index * 40, height: 40, bottom: index * 40 + 40, left: 0, right: 100, width: 100, x: 0, y: index * 40, toJSON: () => ({}) });
    });
  // jsdom has no DragEvent: the pointer position is given to a plain event.
  const at_pointer = (target: Element, make: typeof createEvent.dragOver, transfer: ReturnType<typeof drag_data>, y: number) => {
    const event = make(target, { dataTransfer: transfer });
    Object.defineProperty(event, 'clientY', { value: y });
    return fireEvent(target, event);
  };

  it('drops a dragged bookmark into a folder row, and on the list as a reorder among its folder\'s rows', async () => {
    const { bridge } = open_page({
      get_bookmarks: [bookmark(10, 'Alpha'), bookmark(11, 'Beta'), bookmark(12, 'Gamma', 1)],
      get_bookmark_folders: [folder(1, 'Work')],
      move_bookmark: true,
      reorder_bookmark: true,
    });
    await screen.findByText('Beta');

    // Anything not dragged from a bookmark row finds no drop target.
    const foreign = fireEvent.dragOver(screen.getByText('Work').closest('ul')!, { dataTransfer: drag_data(), clientY: 5 });
    expect(foreign).toBe(true);

    let transfer = drag_data();
    fireEvent.dragStart(row('Beta'), { dataTransfer: transfer });
    expect(transfer.getData('text/plain')).toBe('11');
    fireEvent.dragOver(screen.getByText('Work').closest('button')!, { dataTransfer: transfer });
    fireEvent.drop(screen.getByText('Work').closest('button')!, { dataTransfer: transfer });
    await waitFor(() => expect(bridge.invoke).toHaveBeenCalledWith('move_bookmark', { id: 11, folder: 1 }));
    expect(bridge.sent()).not.toContain('reorder_bookmark');

    // Rows: Work (slot 0), Alpha (1), Beta (2). Beta let go above Alpha is index 0 among the bookmarks.
    lay_out_rows();
    transfer = drag_data();
    fireEvent.dragStart(row('Beta'), { dataTransfer: transfer });
    const list = row('Beta').closest('ul')!;
    at_pointer(list, createEvent.dragOver, transfer, 45);
    expect(list.classList.contains('is-dropping')).toBe(true);
    expect(row('Alpha').classList.contains('is-drop-target')).toBe(true);
    at_pointer(list, createEvent.drop, transfer, 45);
    await waitFor(() => expect(bridge.invoke).toHaveBeenCalledWith('reorder_bookmark', { id: 11, index: 0 }));
    expect(list.classList.contains('is-dropping')).toBe(false);
  });

  it('takes a drop above the first row and one held still since its entry; a drag the engine calls off ends when the pointer is heard again', async () => {
    const { bridge } = open_page({ get_bookmarks: [bookmark(10, 'Alpha'), bookmark(11, 'Beta'), bookmark(12, 'Gamma')], reorder_bookmark: true });
    await screen.findByText('Gamma');
    lay_out_rows();
    // Above the list, in the page's space before it: the first place. Entered there and let go
    // without a dragover, as the engine does for a pointer at rest.
    let transfer = drag_data();
    fireEvent.dragStart(row('Gamma'), { dataTransfer: transfer });
    const above = screen.getByText('Bookmarks', { selector: 'h1' });
    expect(at_pointer(above, createEvent.dragEnter, transfer, -20)).toBe(false);
    expect(transfer.dropEffect).toBe('move');
    expect(row('Alpha').classList.contains('is-drop-target')).toBe(true);
    at_pointer(above, createEvent.drop, transfer, -20);
    await waitFor(() => expect(bridge.invoke).toHaveBeenCalledWith('reorder_bookmark', { id: 12, index: 0 }));

    // Let go where nothing takes it: no drop, no dragend; the mouse events that follow end the drag.
    transfer = drag_data();
    fireEvent.dragStart(row('Beta'), { dataTransfer: transfer });
    fireEvent.mouseMove(window); // the engine's own, as the drag begins: the drag goes on
    expect(row('Beta').classList.contains('is-dragging')).toBe(true);
    at_pointer(row('Alpha'), createEvent.dragEnter, transfer, 10);
    fireEvent.dragLeave(document.body, { relatedTarget: null });
    fireEvent.mouseMove(window);
    expect(row('Beta').classList.contains('is-dragging')).toBe(false);
    expect(row('Beta').closest('ul')!.classList.contains('is-dropping')).toBe(false);
    expect(bridge.sent().filter((name) => name === 'reorder_bookmark')).toHaveLength(1);
  });

  it('offers no drag while a search lists rows from several folders', async () => {
    const { bridge } = open_page({
      get_bookmarks: [bookmark(10, 'Alpha'), bookmark(11, 'Beta'), bookmark(12, 'Gamma', 1)],
      get_bookmark_folders: [folder(1, 'Work')],
      reorder_bookmark: true,
    });
    await screen.findByText('Beta');
    fireEvent.change(screen.getByLabelText('Search bookmarks'), { target: { value: 'a' } });
    await screen.findByText('3 matches across every folder.');
    lay_out_rows();
    expect(row('Gamma').getAttribute('draggable')).toBe('false');

    // Even a drag the engine starts anyway (a row's own drag) lands nowhere.
    const transfer = drag_data();
    fireEvent.dragStart(row('Gamma'), { dataTransfer: transfer });
    expect(transfer.getData('text/plain')).toBe('');
    const list = row('Gamma').closest('ul')!;
    expect(at_pointer(list, createEvent.dragOver, transfer, 30)).toBe(true);
    expect(list.classList.contains('is-dropping')).toBe(false);
    at_pointer(list, createEvent.drop, transfer, 30);
    fireEvent.dragEnd(row('Gamma'));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(bridge.sent()).not.toContain('reorder_bookmark');
  });

  it('draws only the rows in view of a large folder, and a drop deep in it counts from the first row drawn', async () => {
    const many = Array.from({ length: 2000 }, (_, i) => bookmark(100 + i, `Page ${i}`));
    const { bridge } = open_page({ get_bookmarks: many, reorder_bookmark: true });
    await screen.findByText('Page 0');
    expect(document.querySelectorAll('li[data-slot]').length).toBeLessThan(100);
    expect(screen.getByText('2000 saved')).toBeTruthy();

    // Scrolled 1,500 rows down: the list's box moves up by as much as the frame scrolled.
    const frame = document.querySelector('.ip-page') as HTMLElement;
    const scrolled = 53 * 1500;
    Object.defineProperty(frame, 'scrollTop', { configurable: true, value: scrolled });
    const box = { top: -scrolled, height: 53 * 2000, bottom: 0, left: 0, right: 100, width: 100, x: 0, y: -scrolled, toJSON: () => ({}) };
    document.querySelector('ul.store-list')!.getBoundingClientRect = () => box;
    fireEvent.scroll(frame);
    await screen.findByText('Page 1500');
    expect(screen.queryByText('Page 0')).toBeNull();
    const drawn = Array.from(document.querySelectorAll<HTMLElement>('li[data-slot]'));
    expect(drawn.length).toBeLessThan(100);
    const first = Number(drawn[0]!.dataset.slot);

    lay_out_rows();
    const transfer = drag_data();
    fireEvent.dragStart(row('Page 1500'), { dataTransfer: transfer });
    const list = row('Page 1500').closest('ul')!;
    // Below the midpoints of the first two rows drawn.
    at_pointer(list, createEvent.drop, transfer, 70);
    await waitFor(() => expect(bridge.invoke).toHaveBeenCalledWith('reorder_bookmark', { id: 1600, index: first + 2 }));
  });
});

describe('bookmark bar overflow', () => {
  it.each<[string, number[], number, number]>([
    ['every item inside the row', [50, 120, 200], 200, 3],
    ['an item cut by the edge goes, and every one after it', [50, 120, 210, 190], 200, 2],
    ['half a pixel of rounding still fits', [50, 200.4], 200, 2],
    ['not even the first fits', [250], 200, 0],
    ['an empty row', [], 200, 0],
  ])('%s', (_case, rights, limit, count) => {
    expect(fitting_count(rights, limit)).toBe(count);
  });
});
