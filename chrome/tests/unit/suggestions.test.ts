import { describe, expect, it } from 'vitest';
import type { Bookmark, HistoryEntry } from '../../src/bridge/native_types';
import { route_title } from '../../src/suggestions/route_title';
import {
  build_suggestions,
  highlight_slices,
  inline_completion,
  match_ranges,
  ranked_candidates,
  recent_host_rows,
  route_completion,
  suggestion_score,
  type Suggestion,
  type SuggestionContext,
  type SuggestionTab,
} from '../../src/suggestions/suggestions';
import { typed_address_cases } from './typed_address_cases';

const visit = (url: string, title: string, visited_at: number): HistoryEntry => ({
  url,
  title,
  visited_at,
  visit_id: visited_at,
  journey_id: 1,
  predecessor_id: null,
});
const bookmark = (id: number, url: string, title: string, added_at = 0): Bookmark => ({ id, url, title, added_at, folder: null, position: 0 });
const tab = (id: string, url: string, title: string): SuggestionTab => ({ id, url, title });

function context(fields: Partial<SuggestionContext> = {}): SuggestionContext {
  return { history: [], bookmarks: [], tabs: [], engine_label: 'Google', route_title, ...fields };
}

/** A row as one line: key, title and detail. */
const brief = (row: Suggestion) => `${row.key} | ${row.title} | ${row.detail}`;

describe('suggestion_score', () => {
  it.each([
    ['Weekly report', 'rep', 612.675],
    ['Weekly report', 'port', 410.675],
    ['Weekly report', 'weekly report', 1000],
    ['WEEKLY REPORT', 'weekly report', 1000],
    ['Weekly report', 'week', 800],
    ['Weekly report', '', 0],
    ['Weekly report', 'monthly', null],
    ['a/b', 'b', 620 - 2 - 3 / 40],
    ['a@b', 'b', 620 - 2 - 3 / 40],
    ['a:b', 'b', 620 - 2 - 3 / 40],
    ['a_b', 'b', 620 - 2 - 3 / 40],
    ['a-b', 'b', 620 - 2 - 3 / 40],
    ['a.b', 'b', 620 - 2 - 3 / 40],
    ['a\tb', 'b', 620 - 2 - 3 / 40],
  ])('%j against %j scores %j', (text, query, score) => {
    const answer = suggestion_score(text, query);
    if (score === null) expect(answer).toBeNull();
    else expect(answer).toBeCloseTo(score, 9);
  });

  it('bounds both penalties, so a far separator match stays above 520 and any other above 320', () => {
    const long = 'x'.repeat(5000);
    expect(suggestion_score(long + ' needle', 'needle')).toBe(520);
    expect(suggestion_score(long + 'needle', 'needle')).toBe(320);
  });
});

describe('match_ranges and highlight_slices', () => {
  it.each([
    ['History', 'his', [[0, 3]], '[His]tory'],
    ['banana', 'ana', [[1, 4]], 'b[ana]na'],
    ['aaaa', 'aa', [[0, 2], [2, 4]], '[aa][aa]'],
    ['Search for “his”', ' HIS ', [[12, 15]], 'Search for “[his]”'],
    ['History', '  ', [], 'History'],
    ['History', 'zzz', [], 'History'],
  ])('%j with %j', (text, query, ranges, marked) => {
    const found = match_ranges(text, query);
    expect(found.map(({ start, end }) => [start, end])).toEqual(ranges);
    const drawn = highlight_slices(text, found).map((slice) => (slice.marked ? `[${slice.text}]` : slice.text)).join('');
    expect(drawn).toBe(marked);
  });
});

describe('ranked_candidates', () => {
  it('ranks by score plus kind bonus: a tab beats a bookmark by 80 and a visit by 140 on equal scores', () => {
    const rows = ranked_candidates('note', context({
      tabs: [tab('t1', 'https://a.example/', 'Notes')],
      bookmarks: [bookmark(1, 'https://b.example/', 'Notes')],
      history: [visit('https://c.example/', 'Notes', 10)],
    }), 6);
    expect(rows.map((row) => row.key)).toEqual(['tab:t1', 'bookmark:1', 'history:https://c.example/']);
    expect(rows[0]!.tabId).toBe('t1');
  });

  it('breaks equal totals by recency, newest first, then by title', () => {
    const rows = ranked_candidates('note', context({
      history: [visit('https://b.example/', 'Notes B', 5), visit('https://c.example/', 'Notes C', 9), visit('https://a.example/', 'Notes A', 5)],
    }), 6);
    expect(rows.map((row) => row.title)).toEqual(['Notes C', 'Notes A', 'Notes B']);
  });

  it('keeps one row per address compared in lower case: the one with the higher total', () => {
    const rows = ranked_candidates('example', context({
      tabs: [tab('t1', 'https://EXAMPLE.com/', 'Open example')],
      history: [visit('https://example.com/', 'Open example', 10), visit('https://other.example/', '', 5)],
    }), 6);
    expect(rows.map(brief)).toEqual([
      'tab:t1 | Open example | example.com',
      'history:https://other.example/ | other.example | other.example',
    ]);
  });

  it('lets a later, better row of an address take the place of one already pushed out at the limit', () => {
    // Taken as they come: x, y, z fill and pass the limit of 2 (x goes), then X's visit outranks them all.
    const rows = ranked_candidates('note', context({
      bookmarks: [bookmark(1, 'https://x.example/', 'My notes', 1), bookmark(2, 'https://y.example/', 'My notes', 2),
        bookmark(3, 'https://z.example/', 'My notes', 3)],
      history: [visit('https://X.example/', 'Notes', 9)],
    }), 2);
    expect(rows.map((row) => row.key)).toEqual(['history:https://X.example/', 'bookmark:3']);
  });

  it('keeps at a limit exactly the first rows of the whole ranking, over many tied and repeated matches', () => {
    // Few titles, times and addresses, so that totals, recencies, titles and addresses tie often; the
    // ranking without a limit that bites is the reference.
    let seed = 7;
    const next = (n: number) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
    const titles = ['Notes', 'notes b', 'My notes', 'Old notes here', 'A note'];
    const address = () => `https://${['a', 'b', 'c', 'A', 'note'][next(5)]}.example/${next(4)}`;
    const bookmarks = Array.from({ length: 300 }, (_, id) => bookmark(id, address(), titles[next(5)]!, next(2)));
    const history = Array.from({ length: 300 }, () => visit(address(), titles[next(5)]!, next(2)));
    const tabs = Array.from({ length: 5 }, (_, id) => tab(String(id), address(), titles[next(5)]!));
    const lists = context({ bookmarks, history, tabs });
    const whole = ranked_candidates('note', lists, 10_000).map(brief);
    for (const limit of [0, 1, 2, 6, 15]) expect(ranked_candidates('note', lists, limit).map(brief)).toEqual(whole.slice(0, limit));
  });

  it('gives, over lists kept between keys, the rows a first look gives, as text is typed on, deleted, retyped and replaced', () => {
    // Each key's rows from the same lists (what was found for the last text narrows the next look)
    // against rows from copies of the lists, looked at for the first time. "Nine" ranks high for "n"
    // and fails "ner"; "Banner notes" ranks low for "n" and is all that "ner" finds.
    const words = ['Notes', 'NOTE book', 'Old notes', 'Tea', 'notebook', 'Ab note', 'Nine', 'Banner notes'];
    const address = (i: number) => `https://${['no', 'note', 'tea', 'ab'][i % 4]}.example/${['', 'x', 'notes'][i % 3]}`;
    const bookmarks = Array.from({ length: 200 }, (_, i) => bookmark(i, address(i), words[(i * 3) % 8]!, i % 5));
    const history = Array.from({ length: 200 }, (_, i) => visit(address(i + 1), words[(i * 5) % 8]!, i % 7));
    const lists = context({ bookmarks, history });
    const typed = ['n', 'ne', 'ner', 'n', 'no', 'not', 'note', 'noteb', 'note', 'NOTE', 'note ', 'note b', 'no', 'o', 'ot', 'tea', 'te', 'ab', 'ab n', 'xyz', 'xyzn', 'n'];
    for (const text of typed) {
      const fresh = context({ bookmarks: [...bookmarks], history: [...history] });
      expect(ranked_candidates(text, lists, 6).map(brief), text).toEqual(ranked_candidates(text, fresh, 6).map(brief));
    }
  });

  it('matches the raw address too, titles an untitled visit by its display text, and stops at the limit', () => {
    const history = Array.from({ length: 10 }, (_, index) => visit(`https://site${index}.example/`, index === 0 ? '' : `Site ${index}`, index));
    const rows = ranked_candidates('https', context({ history }), 3);
    expect(rows).toHaveLength(3);
    expect(ranked_candidates('site0', context({ history }), 6).map(brief)).toEqual([
      'history:https://site0.example/ | site0.example | site0.example',
    ]);
  });
});

describe('recent_host_rows', () => {
  it('lists the newest visit of each display host, internal routes and searches included, without highlights', () => {
    const rows = recent_host_rows(context({
      history: [
        visit('https://example.com/old', 'Old', 1),
        visit('https://www.example.com/new', 'New', 9),
        visit('quorvane://history', 'History', 8),
        visit('https://www.google.com/search?q=tea', 'tea - Search', 7),
        visit('https://www.google.com/search?q=tea', 'tea - Search', 6),
        visit('not an address', 'Broken', 5),
        visit('https://other.example/', 'Other', 4),
      ],
    }), 6);
    expect(rows.map(brief)).toEqual([
      'history:https://www.example.com/new | New | example.com/new',
      'history:quorvane://history | History | quorvane//history',
      'history:https://www.google.com/search?q=tea | tea - Search | Search tea',
      'history:https://other.example/ | Other | other.example',
    ]);
    expect(rows.every((row) => row.titleMatches.length === 0 && row.detailMatches.length === 0)).toBe(true);
  });

  it('stops at the limit', () => {
    const history = Array.from({ length: 9 }, (_, index) => visit(`https://s${index}.example/`, '', index));
    expect(recent_host_rows(context({ history }), 6)).toHaveLength(6);
  });
});

describe('route_completion and inline_completion', () => {
  it.each([
    ['qu', null],
    ['new', 'newtab'],
    ['  HIS ', 'history'],
    ['s', null],
    ['set', 'settings'],
    ['history', 'history'],
    ['nope', null],
  ])('route_completion(%j) is %j', (text, route) => {
    expect(route_completion(text)).toBe(route);
  });

  const row = (url: string) => ({ key: url, kind: 'history', title: '', detail: '', url, titleMatches: [], detailMatches: [] }) as Suggestion;

  it.each([
    ['e', ['https://example.org/a'], null],
    ['ex', ['https://example.org/a'], { host: 'example.org', origin: 'https://example.org' }],
    ['EX', ['https://www.example.org/a'], { host: 'example.org', origin: 'https://www.example.org' }],
    ['ex', ['quorvane//history', 'https://example.org:8080/x'], { host: 'example.org:8080', origin: 'https://example.org:8080' }],
    ['example.org', ['https://example.org/'], null],
    ['ex', ['https://other.example/'], null],
  ])('inline_completion(%j) over %j', (text, urls, answer) => {
    expect(inline_completion(text, urls.map(row))).toEqual(answer);
  });
});

describe('build_suggestions', () => {
  const history = [
    visit('https://history.example/', 'History today', 30),
    visit('https://his.example/a', 'His A', 20),
    visit('https://his.example/b', 'His B', 19),
    visit('https://his.example/c', 'His C', 18),
    visit('https://his.example/d', 'His D', 17),
    visit('https://www.example.org/page', 'Example Org', 10),
  ];

  it('"his": the History page first, four candidates, then the search row', () => {
    for (const [typed, candidates] of [['his', 4], ['quorvane//his', 0]] as const) {
      const rows = build_suggestions(typed, context({ history }));
      expect(rows).toHaveLength(candidates + 2);
      expect(rows[0]).toMatchObject({
        key: 'page:history',
        kind: 'page',
        title: 'History',
        detail: 'quorvane//history',
        url: 'quorvane//history',
        route: 'history',
      });
      expect(rows.at(-1)).toMatchObject({ key: `search:${typed}`, kind: 'search', title: `Search for “${typed}”`, detail: 'Google', url: typed });
      expect(rows.slice(1, -1).every((row) => row.kind === 'history')).toBe(true);
    }
    expect(build_suggestions('his', context({ history }))[0]!.titleMatches).toEqual([{ start: 0, end: 3 }]);
  });

  it('a search gives the search row first, no trailing row, and up to five candidates', () => {
    const rows = build_suggestions('his ', context({ history, engine_label: 'DuckDuckGo' }));
    expect(rows.map((row) => row.kind)).toEqual(['page', 'history', 'history', 'history', 'history', 'search']);
    const search = build_suggestions('hi s', context({ history: [...history, visit('https://x.example/', 'Say hi s', 1)] }));
    expect(search.map(brief)).toEqual(['search:hi s | Search for “hi s” | Google', 'history:https://x.example/ | Say hi s | x.example']);
  });

  it('a web address gives its url row, candidates, and a trailing search row', () => {
    const rows = build_suggestions('example.com/x', context({ history: [visit('https://example.com/x/y', 'Y', 1)] }));
    expect(rows.map(brief)).toEqual([
      'url:https://example.com/x | example.com/x | example.com/x',
      'history:https://example.com/x/y | Y | example.com/x/y',
      'search:example.com/x | Search for “example.com/x” | Google',
    ]);
    expect(rows[0]!.titleMatches).toEqual([{ start: 0, end: 13 }]);
  });

  it('two typed characters that begin a visited host make the first row open its origin', () => {
    const rows = build_suggestions('ex', context({ history }));
    expect(rows[0]).toMatchObject({ key: 'url:https://www.example.org', kind: 'url', title: 'ex', url: 'https://www.example.org' });
    expect(rows.at(-1)!.kind).toBe('search');
    expect(build_suggestions('e', context({ history }))[0]!.kind).toBe('search');
  });

  it('an unregistered internal address opens as typed; an empty field lists recent sites only', () => {
    expect(build_suggestions('quorvane//nowhere', context()).map(brief)).toEqual([
      'url:quorvane//nowhere | quorvane//nowhere | quorvane//nowhere',
      'search:quorvane//nowhere | Search for “quorvane//nowhere” | Google',
    ]);
    expect(build_suggestions('   ', context({ history })).map((row) => row.key)).toEqual([
      'history:https://history.example/',
      'history:https://his.example/a',
      'history:https://www.example.org/page',
    ]);
    expect(build_suggestions('', context())).toEqual([]);
  });

  it('lists a candidate with the first row\'s address again', () => {
    const rows = build_suggestions('example.com', context({ tabs: [tab('t1', 'https://example.com/', 'Example')] }));
    expect(rows.map((row) => row.key)).toEqual(['url:https://example.com/', 'tab:t1', 'search:example.com']);
  });
});

describe('the first row over the typed texts shared with the native parser', () => {
  // The row that Enter opens: what the text is, as both sides read it.
  const first_row_of = (text: string, expected: string) => {
    const trimmed = text.trim();
    const [kind, ...rest] = expected.split(' ');
    const value = rest.join(' ');
    switch (kind) {
      case 'empty':
        return null;
      case 'internal':
        return { key: `page:${value}`, url: `quorvane//${value}` };
      case 'notfound':
        return { key: `url:${trimmed}`, url: trimmed };
      case 'search':
        return { key: `search:${value}`, url: value };
      default: {
        const guessed = value.endsWith(' (guessed)');
        const address = guessed ? value.slice(0, -' (guessed)'.length) : value;
        return { key: `url:${address}`, url: guessed ? trimmed : address };
      }
    }
  };
  it.each(typed_address_cases().map((entry) => [entry.text, entry.expect]))('%j -> %s', (text, expected) => {
    const first = build_suggestions(text, context())[0];
    const row = first_row_of(text, expected);
    if (row === null) {
      expect(first).toBeUndefined();
    } else {
      expect({ key: first?.key, url: first?.url }).toEqual(row);
    }
  });
});
