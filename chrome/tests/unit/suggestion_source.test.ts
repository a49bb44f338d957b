import { afterEach, describe, expect, it, vi } from 'vitest';
import { pack_bookmarks, pack_texts, pack_visits, unpack_bookmarks, unpack_texts, unpack_visits } from '../../src/suggestions/packed_lists';
import type { RowsMessage, ToWorker } from '../../src/suggestions/suggestion_messages';
import { create_suggestion_source } from '../../src/suggestions/suggestion_source';
import { route_title } from '../../src/suggestions/route_title';
import type { Suggestion, SuggestionContext } from '../../src/suggestions/suggestions';

const lists = (fields: Partial<SuggestionContext> = {}): SuggestionContext => ({
  history: [],
  bookmarks: [],
  tabs: [],
  engine_label: 'Google',
  route_title,
  ...fields,
});

const keys = (rows: Suggestion[]) => rows.map((row) => row.key);

describe('the lists packed for the worker', () => {
  it.each([
    ['no texts', []],
    ['empty texts among others', ['', 'a', '', 'bc', '']],
    ['non-ASCII, surrogate pairs and separators', ['Café ☕', '𝄞 music', 'a\u0000b', '\u2028', 'ünïcødé']],
  ])('%s come back as they were', (_name, texts) => {
    expect(unpack_texts(pack_texts(texts))).toEqual(texts);
  });

  it('keeps each bookmark\'s and visit\'s fields with its own texts', () => {
    const bookmarks = [
      { id: 7, url: 'https://a.example/', title: 'Ä', added_at: 1_700_000_000_123 },
      { id: 9, url: 'https://b.example/x', title: '', added_at: 5 },
    ];
    const visits = [{ url: 'https://c.example/', title: 'C', visited_at: 42 }];
    expect(unpack_bookmarks(pack_bookmarks(bookmarks))).toEqual(bookmarks);
    expect(unpack_visits(pack_visits(visits))).toEqual(visits);
  });
});

describe('the worker', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
    vi.resetModules();
  });

  it('builds only the latest of the requests that came while it was busy, over the latest lists', async () => {
    vi.useFakeTimers();
    const answers: RowsMessage[] = [];
    vi.stubGlobal('postMessage', (message: RowsMessage) => answers.push(message));
    await import('../../src/suggestions/suggestion_worker');
    const send = (message: ToWorker) => (self.onmessage as (event: { data: ToWorker }) => void)({ data: message });
    send({ type: 'lists', bookmarks: pack_bookmarks([{ id: 1, url: 'https://one.example/', title: 'One', added_at: 0 }]) });
    send({ type: 'build', request: 1, text: 'o' });
    send({ type: 'build', request: 2, text: 'on' });
    send({ type: 'lists', bookmarks: pack_bookmarks([{ id: 2, url: 'https://onyx.example/', title: 'Onyx', added_at: 0 }]) });
    send({ type: 'build', request: 3, text: 'ony' });
    vi.runAllTimers();
    expect(answers.map((answer) => answer.request)).toEqual([3]);
    expect(keys(answers[0]!.rows)).toContain('bookmark:2');
    expect(keys(answers[0]!.rows)).not.toContain('bookmark:1');
  });
});

describe('a source without a worker', () => {
  afterEach(() => vi.useRealTimers());

  it('answers a turn later, and only the request that no later one overtook', () => {
    vi.useFakeTimers();
    const source = create_suggestion_source();
    source.set_lists(lists({ bookmarks: [{ id: 3, url: 'https://docs.example/', title: 'Docs', added_at: 0 }] }));
    const early = vi.fn();
    const late = vi.fn();
    source.build('do', early);
    source.build('doc', late);
    expect(late).not.toHaveBeenCalled();
    vi.runAllTimers();
    expect(early).not.toHaveBeenCalled();
    expect(late).toHaveBeenCalledTimes(1);
    expect(keys(late.mock.calls[0]![0] as Suggestion[])).toContain('bookmark:3');
  });
});
