import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ClosedTab, OpenTabEntry } from '../../src/bridge/native_types';
import { TabSearch } from '../../src/tab_search/TabSearch';
import { tab_search_rows, tab_search_score } from '../../src/tab_search/tab_search_rows';

function open_tab(id: string, title: string, url: string, extra: Partial<OpenTabEntry> = {}): OpenTabEntry {
  return { id, window: 'main', windowIsPrivate: false, title, url, active: false, pinned: false, audio: false, muted: false, windowIndex: 0, ...extra };
}

function closed_tab(title: string, url: string, closed_at = 1): ClosedTab {
  return { title, url, closed_at, index: 0, favicon: null, pinned: false };
}

describe('tab_search_score', () => {
  it.each<[string, string, string, string, number]>([
    ['an empty query', 'Anything', 'https://a/', '', 1],
    ['at the start of title and address', 'news today', 'news.example/', 'news', 140],
    ['inside the title only', 'The news', 'https://x.example/', 'news', 96],
    ['inside the address only', 'Home', 'https://news.example/', 'news', 32],
    ['nowhere', 'Home', 'https://x.example/', 'news', Number.NEGATIVE_INFINITY],
  ])('%s', (_case, title, url, query, score) => {
    expect(tab_search_score(title, url, query)).toBe(score);
  });
});

describe('tab_search_rows', () => {
  const tabs = [
    open_tab('tab-1', 'Zeta here', 'https://z.example/'),
    open_tab('tab-2', 'Alpha elsewhere', 'https://a.example/', { window: 'window-3', windowIndex: 1 }),
    open_tab('tab-3', 'Beta here', 'https://b.example/'),
  ];
  const closed = [closed_tab('Zeta here', 'https://z.example/', 5), closed_tab('Zeta here', 'https://z.example/', 5)];

  it('lists only open tabs without a query, this window first, each part by title', () => {
    expect(tab_search_rows('  ', tabs, closed, 'main').map((row) => row.key)).toEqual(['open:tab-3', 'open:tab-1', 'open:tab-2']);
  });

  it('ranks open and closed matches together; equal closed entries keep apart by position', () => {
    const rows = tab_search_rows(' ZETA ', tabs, closed, 'main');
    expect(rows.map((row) => [row.key, row.score])).toEqual([
      ['open:tab-1', 104],
      ['closed:https://z.example/:5:0', 97],
      ['closed:https://z.example/:5:1', 97],
    ]);
  });

  it('titles a tab without one by its address', () => {
    expect(tab_search_rows('', [open_tab('tab-9', '', 'https://u.example/')], [], 'main')[0]!.title).toBe('https://u.example/');
  });
});

function Harness(props: {
  tabs: OpenTabEntry[];
  closed?: ClosedTab[];
  choose?: (tab: OpenTabEntry) => void;
  reopen?: (closed: ClosedTab) => void;
  starts_open?: boolean;
  from_page?: boolean;
  focus_page?: () => void;
}) {
  const [open, set_open] = useState(props.starts_open ?? true);
  return (
    <>
      <button type="button" onClick={() => set_open(!open)}>toggle</button>
      <input aria-label="elsewhere" />
      <TabSearch open={open} open_tabs={props.tabs} closed_tabs={props.closed ?? []} window_label="main"
        opened_from_page={props.from_page ?? false} on_focus_page={props.focus_page ?? (() => {})}
        on_choose_open={props.choose ?? (() => {})} on_reopen_closed={props.reopen ?? (() => {})}
        on_close={() => set_open(false)} />
    </>
  );
}

describe('TabSearch', () => {
  afterEach(cleanup);

  it('shows eight rows with the count of all and an overflow line, and says which window each is in', () => {
    const tabs = Array.from({ length: 9 }, (_, i) =>
      open_tab(`tab-${i}`, `Page ${i}`, `https://p${i}.example/`, i === 0 ? { window: 'window-4', windowIsPrivate: true } : i === 1 ? { window: 'window-3', windowIndex: 1 } : {}),
    );
    const { container } = render(<Harness tabs={tabs} />);
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'page' } });
    expect(screen.getAllByRole('option')).toHaveLength(8);
    expect(container.querySelector('.tab-search-count')!.textContent).toBe('9 tabs');
    expect(container.querySelector('.tab-search-overflow')!.textContent).toBe('1 more match not shown');
    const windows = [...container.querySelectorAll('.tab-search-window')].map((cell) => cell.textContent);
    expect(windows.slice(0, 7)).toEqual(Array(7).fill('This window'));
    expect(windows[7]).toBe('Private window');
    expect(container.querySelector('.tab-search-title mark')!.textContent).toBe('Page');
  });

  it('says when nothing matches, with the query as typed', () => {
    const { container } = render(<Harness tabs={[open_tab('tab-1', 'One', 'https://one.example/')]} />);
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'Nope ' } });
    expect(container.querySelector('.tab-search-count')!.textContent).toBe('No matches');
    expect(container.querySelector('.tab-search-empty')!.textContent).toBe('No open tab or recently closed tab matches “Nope ”.');
  });

  it('moves the selection with the arrows without wrapping and chooses with Enter, then starts afresh', () => {
    const choose = vi.fn();
    const reopen = vi.fn();
    const tabs = [open_tab('tab-1', 'Docs one', 'https://d1.example/'), open_tab('tab-2', 'Docs two', 'https://d2.example/')];
    render(<Harness tabs={tabs} closed={[closed_tab('Docs old', 'https://old.example/')]} choose={choose} reopen={reopen} />);
    const field = screen.getByRole('searchbox');
    fireEvent.change(field, { target: { value: 'docs' } });
    fireEvent.keyDown(field, { key: 'ArrowUp' });
    for (let i = 0; i < 5; i++) fireEvent.keyDown(field, { key: 'ArrowDown' });
    expect(screen.getAllByRole('option')[2]!.getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(reopen).toHaveBeenCalledWith(expect.objectContaining({ url: 'https://old.example/' }));
    expect((field as HTMLInputElement).value).toBe('');

    fireEvent.change(field, { target: { value: 'two' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(choose).toHaveBeenCalledWith(expect.objectContaining({ id: 'tab-2' }));
  });

  it('keeps the query when Escape closes it and shows it again on opening', () => {
    const { container } = render(<Harness tabs={[open_tab('tab-1', 'Kept', 'https://k.example/')]} />);
    const field = screen.getByRole('searchbox') as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'kep' } });
    fireEvent.keyDown(field, { key: 'Escape' });
    const panel = container.querySelector('.tab-search')!;
    expect(panel.classList.contains('is-open')).toBe(false);
    expect(panel.getAttribute('aria-hidden')).toBe('true');
    expect(field.tabIndex).toBe(-1);
    fireEvent.click(screen.getByText('toggle'));
    expect(panel.classList.contains('is-open')).toBe(true);
    expect(field.value).toBe('kep');
    expect(document.activeElement).toBe(field);
  });

  it('gives the focus back where it was when it closes, and to the page when its key came from there', () => {
    const focus_page = vi.fn();
    for (const from_page of [false, true]) {
      render(<Harness tabs={[open_tab('tab-1', 'One', 'https://one.example/')]} starts_open={false} from_page={from_page}
        focus_page={focus_page} />);
      const elsewhere = screen.getByLabelText('elsewhere');
      elsewhere.focus();
      fireEvent.click(screen.getByText('toggle'));
      const field = screen.getByRole('searchbox');
      expect(document.activeElement).toBe(field);
      fireEvent.keyDown(field, { key: 'Escape' });
      expect(document.activeElement).toBe(from_page ? document.body : elsewhere);
      expect(focus_page).toHaveBeenCalledTimes(from_page ? 1 : 0);
      cleanup();
    }
  });

  it('a choice leaves the focus to the chosen tab, and a focus moved away meanwhile stays there', () => {
    const focus_page = vi.fn();
    render(<Harness tabs={[open_tab('tab-1', 'One', 'https://one.example/')]} starts_open={false} from_page focus_page={focus_page} />);
    fireEvent.click(screen.getByText('toggle'));
    fireEvent.keyDown(screen.getByRole('searchbox'), { key: 'Enter' });
    expect(document.activeElement).toBe(document.body);

    const elsewhere = screen.getByLabelText('elsewhere');
    elsewhere.focus();
    fireEvent.click(screen.getByText('toggle'));
    expect(document.activeElement).toBe(elsewhere);
    expect(focus_page).not.toHaveBeenCalled();
  });

  it('picks a row by pointer and marks audio tabs', () => {
    const choose = vi.fn();
    const tabs = [open_tab('tab-1', 'Song', 'https://s.example/', { audio: true, muted: true }), open_tab('tab-2', 'Talk', 'https://t.example/', { audio: true })];
    render(<Harness tabs={tabs} choose={choose} />);
    expect(screen.getByLabelText('Muted')).toBeTruthy();
    expect(screen.getByLabelText('Playing audio')).toBeTruthy();
    const row = screen.getAllByRole('option')[1]!;
    fireEvent.mouseEnter(row);
    expect(row.getAttribute('aria-selected')).toBe('true');
    fireEvent.click(row);
    expect(choose).toHaveBeenCalledWith(expect.objectContaining({ id: 'tab-2' }));
  });
});
