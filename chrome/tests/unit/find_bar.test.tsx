import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FindState } from '../../src/bridge/native_types';
import { FindBar } from '../../src/find/FindBar';
import { find_can_step, find_count_text } from '../../src/find/find_text';
import { FIND_SEARCH_DELAY_MS, use_find_state } from '../../src/find/use_find_state';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

function found(count: number, current: number, extra: Partial<FindState> = {}): FindState {
  return { support: 'supported', query: 'abc', case_sensitive: false, match_count: count, current_match: current, open: true, ...extra };
}

describe('find_count_text', () => {
  it.each<[string, FindState | null, string, string]>([
    ['no state yet', null, 'abc', ''],
    ['a closed state', found(3, 1, { open: false }), 'abc', ''],
    ['an internal page', found(0, 0, { support: 'unsupported' }), '', 'Not available here'],
    ['a page that did not answer', found(0, 0, { support: 'unavailable' }), 'abc', 'Page not responding'],
    ['a blank query', found(0, 0), '  ', ''],
    ['nothing found', found(0, 0), 'abc', 'No results'],
    ['matches', found(17, 3), 'abc', '3 / 17'],
  ])('%s', (_case, state, query, text) => {
    expect(find_count_text(state, query)).toBe(text);
  });

  it('steps only through the matches of a page that answered', () => {
    expect(find_can_step(found(2, 1))).toBe(true);
    expect(find_can_step(found(0, 0))).toBe(false);
    expect(find_can_step(found(2, 1, { support: 'unavailable' }))).toBe(false);
    expect(find_can_step(null)).toBe(false);
  });
});

/** The shell's find state and its bar, as the browser view puts them together. */
function FindStandIn({ active_id = 'tab-1' }: { active_id?: string }) {
  const find = use_find_state(active_id);
  return (
    <>
      <button type="button" onClick={find.open_find}>open</button>
      <FindBar open={find.open} query={find.query} result={find.state} focusToken={find.focus_token}
        onQueryChange={find.set_query} onNext={find.next} onPrevious={find.previous} onClose={find.close_find}
        onHeightChange={() => undefined} />
    </>
  );
}

describe('the find bar', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
    remove_fake_bridge();
    document.body.innerHTML = '';
  });

  async function settle(ms = 0) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ms);
    });
  }

  it('searches once, 120 ms after the last keystroke, and shows the count', async () => {
    const bridge = install_fake_bridge('main', {
      find_open: found(0, 0, { query: '' }),
      find_status: found(0, 0, { query: '' }),
      find_search: (args: Record<string, unknown>) => found(args.query === 'hello' ? 17 : 0, 1, { query: String(args.query) }),
    });
    render(<FindStandIn />);
    fireEvent.click(screen.getByText('open'));
    await settle(FIND_SEARCH_DELAY_MS);
    const field = screen.getByLabelText('Find in page') as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    bridge.invoke.mockClear();
    for (const text of ['h', 'he', 'hel', 'hell', 'hello']) {
      fireEvent.change(field, { target: { value: text } });
      await settle(FIND_SEARCH_DELAY_MS - 20);
    }
    expect(bridge.sent()).toEqual([]);
    await settle(20);
    expect(bridge.invoke.mock.calls).toEqual([['find_search', { query: 'hello', caseSensitive: false }]]);
    expect(screen.getByRole('status').textContent).toBe('1 / 17');
  });

  it('steps with Enter and Shift+Enter and closes with Escape, which the window keys never see', async () => {
    const bridge = install_fake_bridge('main', {
      find_open: found(3, 1),
      find_status: found(3, 1),
      find_search: found(3, 1),
      find_next: found(3, 2),
      find_previous: found(3, 3),
      find_close: found(0, 0, { open: false, query: '' }),
    });
    const window_keys = vi.fn();
    const on_window_key = (event: KeyboardEvent) => {
      if (!event.defaultPrevented) window_keys(event.key);
    };
    window.addEventListener('keydown', on_window_key);
    render(<FindStandIn />);
    fireEvent.click(screen.getByText('open'));
    const field = screen.getByLabelText('Find in page');
    fireEvent.change(field, { target: { value: 'abc' } });
    await settle(FIND_SEARCH_DELAY_MS);
    expect(screen.getByRole('status').textContent).toBe('1 / 3');
    fireEvent.keyDown(field, { key: 'Enter' });
    await settle();
    expect(screen.getByRole('status').textContent).toBe('2 / 3');
    fireEvent.keyDown(field, { key: 'Enter', shiftKey: true });
    await settle();
    expect(screen.getByRole('status').textContent).toBe('3 / 3');
    fireEvent.keyDown(field, { key: 'Escape' });
    await settle();
    expect(bridge.sent().slice(-3)).toEqual(['find_next', 'find_previous', 'find_close']);
    expect(window_keys).not.toHaveBeenCalled();
    expect(document.querySelector('.findbar-dock')?.classList.contains('is-closing')).toBe(true);
    window.removeEventListener('keydown', on_window_key);
  });

  it('Enter right after the last keystroke searches the typed text first, then steps through its matches', async () => {
    const bridge = install_fake_bridge('main', {
      find_open: found(0, 0, { query: '' }),
      find_status: found(0, 0, { query: '' }),
      find_search: (args: Record<string, unknown>) => found(args.query === 'hello' ? 17 : 30, 1, { query: String(args.query) }),
      find_next: found(17, 2, { query: 'hello' }),
    });
    render(<FindStandIn />);
    fireEvent.click(screen.getByText('open'));
    const field = screen.getByLabelText('Find in page');
    fireEvent.change(field, { target: { value: 'hel' } });
    await settle(FIND_SEARCH_DELAY_MS);
    bridge.invoke.mockClear();
    fireEvent.change(field, { target: { value: 'hello' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await settle(FIND_SEARCH_DELAY_MS * 2);
    expect(bridge.invoke.mock.calls).toEqual([['find_search', { query: 'hello', caseSensitive: false }], ['find_next', {}]]);
    expect(screen.getByRole('status').textContent).toBe('2 / 17');
  });

  it('keeps the newer count when an older answer arrives late', async () => {
    let answer_slow: (state: FindState) => void = () => undefined;
    install_fake_bridge('main', {
      find_open: found(3, 1),
      find_status: found(3, 1),
      find_search: () => new Promise<FindState>((resolve) => (answer_slow = resolve)),
      find_next: found(7, 2),
    });
    render(<FindStandIn />);
    fireEvent.click(screen.getByText('open'));
    fireEvent.change(screen.getByLabelText('Find in page'), { target: { value: 'a' } });
    await settle(FIND_SEARCH_DELAY_MS);
    fireEvent.click(screen.getByLabelText('Next match', { selector: 'button' }));
    await settle();
    answer_slow(found(40, 1));
    await settle();
    expect(screen.getByRole('status').textContent).toBe('2 / 7');
  });
});
