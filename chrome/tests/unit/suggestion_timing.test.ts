import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { create_edit_text } from '../../src/address/edit_text';
import type { AddressEdit } from '../../src/address/use_address_edit';
import { route_title } from '../../src/suggestions/route_title';
import type { SuggestionSource } from '../../src/suggestions/suggestion_source';
import { CATCH_UP_DELAY_MS, LATE_KEY_MS, SUGGESTION_DELAY_MS, use_suggestions } from '../../src/suggestions/use_suggestions';

const context = { history: [], bookmarks: [], tabs: [], engine_label: 'Google', route_title };

/**
 * The texts whose rows were asked for `at` a time after keys typed "doc", one a letter, each handled
 * its gap after its time stamp.
 */
function typed_with_gaps(gaps: number[]) {
  const asked: string[] = [];
  const source: SuggestionSource = { set_lists: () => {}, build: (text) => void asked.push(text) };
  const text_source = create_edit_text();
  const edit = { editing: true, dismissed: false, caret_at_end: true, text_source } as unknown as AddressEdit;
  const { rerender } = renderHook(({ text }) => use_suggestions(edit, text, context, source), { initialProps: { text: '' } });
  gaps.forEach((gap, i) => act(() => text_source.set('doc'.slice(0, i + 1), true, gap)));
  rerender({ text: 'doc' });
  const at = (ms: number) => {
    act(() => void vi.advanceTimersByTime(ms));
    return [...asked];
  };
  return { at };
}

describe('when the rows of a typed text are asked for', () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  // Key time stamps may come from the display server's clock, some way from the page's.
  it.each([
    ['keys handled on time', [3, 5, 4], SUGGESTION_DELAY_MS],
    ['keys on time by a clock ahead of the page\'s', [-52, -40, -51], SUGGESTION_DELAY_MS],
    ['the last key only a little late', [-50, -50, -49 + LATE_KEY_MS], SUGGESTION_DELAY_MS],
    ['the last key held back by a busy machine', [-50, -50, -40 + LATE_KEY_MS], CATCH_UP_DELAY_MS],
    ['a late key followed by one on time', [5, 300, 6], SUGGESTION_DELAY_MS],
  ])('%s: once the text has rested its wait', (_name, gaps, wait_ms) => {
    vi.useFakeTimers();
    const { at } = typed_with_gaps(gaps);
    expect(at(wait_ms - 1)).toEqual([]);
    expect(at(1)).toEqual(['doc']);
  });
});
