import { describe, expect, it } from 'vitest';
import type { HistoryEntry } from '../../src/bridge/native_types';
import {
  clear_since,
  count_text,
  filter_entries,
  history_summary,
  journey_groups,
  site_of,
  timeline_groups,
  within_budget,
} from '../../src/history/history_groups';

function visit(url: string, visited_at: number, fields: Partial<HistoryEntry> = {}): HistoryEntry {
  return { url, title: '', visited_at, visit_id: visited_at, journey_id: 0, predecessor_id: null, ...fields };
}

const urls = (group: { entries: HistoryEntry[] }) => group.entries.map((entry) => `${entry.url}@${entry.visited_at}`);

describe('timeline groups', () => {
  it('puts two times of one local day together and the next day apart', () => {
    const morning = new Date(2026, 4, 20, 0, 5).getTime();
    const evening = new Date(2026, 4, 20, 23, 55).getTime();
    const next = new Date(2026, 4, 21, 0, 5).getTime();
    expect(timeline_groups([visit('n', next), visit('e', evening), visit('m', morning)]).map(urls))
      .toEqual([[`n@${next}`], [`e@${evening}`, `m@${morning}`]]);
  });

  it('groups newest-first entries by day, newest day first, newest first inside', () => {
    const day = (ms: number) => `day ${Math.floor(ms / 100)}`;
    const groups = timeline_groups([visit('c', 250), visit('b', 210), visit('a', 120), visit('z', 110)], day, day);
    expect(groups.map((group) => [group.heading, urls(group)])).toEqual([
      ['day 2', ['c@250', 'b@210']],
      ['day 1', ['a@120', 'z@110']],
    ]);
  });
});

describe('journey groups', () => {
  it.each([
    {
      name: 'a journey of three lists them oldest first; the journey with the newest visit comes first',
      entries: [visit('j1-c', 30, { journey_id: 1 }), visit('j2', 50, { journey_id: 2 }), visit('j1-a', 10, { journey_id: 1 }), visit('j1-b', 20, { journey_id: 1 })],
      journeys: [['j2@50'], ['j1-a@10', 'j1-b@20', 'j1-c@30']],
    },
    {
      name: 'without a journey an entry is keyed by its visit, and without that by its time',
      entries: [visit('own-visit', 40, { visit_id: 7 }), visit('own-time-a', 30, { visit_id: 0 }), visit('own-time-b', 20, { visit_id: 0 })],
      journeys: [['own-visit@40'], ['own-time-a@30'], ['own-time-b@20']],
    },
    {
      name: 'journeys whose newest visits share a time keep the order met',
      entries: [visit('first', 10, { journey_id: 5 }), visit('second', 10, { journey_id: 3 })],
      journeys: [['first@10'], ['second@10']],
    },
  ])('$name', ({ entries, journeys }) => {
    expect(journey_groups(entries).map(urls)).toEqual(journeys);
  });
});

describe('rows drawn in batches', () => {
  it('a journey cut by the batch still spans from its first to its last visit, with its whole count', () => {
    const long = Array.from({ length: 200 }, (_, index) => visit(`https://long.example/${index}`, 1000 + index, { journey_id: 1 }));
    const short = [visit('https://short.example/', 5000, { journey_id: 2 })];
    const shown = within_budget(journey_groups([...short, ...long]), 150);
    expect(shown.map((group) => [group.entries.length, group.total, group.first_at, group.last_at])).toEqual([
      [1, 1, 5000, 5000],
      [149, 200, 1000, 1199],
    ]);
  });

  it('a group past the budget is not drawn at all', () => {
    const groups = journey_groups([visit('a', 2, { journey_id: 1 }), visit('b', 1, { journey_id: 2 })]);
    expect(within_budget(groups, 1).map((group) => group.key)).toEqual(['j1']);
  });
});

describe('summary and search', () => {
  it.each([
    [0, '0 visits'],
    [1, '1 visit'],
    [2, '2 visits'],
  ])('%i reads "%s"', (count, text) => {
    expect(count_text(count, 'visit', 'visits')).toBe(text);
  });

  it.each([
    ['www. and without count as one site', ['https://www.a.example/', 'https://A.example/x'], 1],
    ['two ports of one host count as one site', ['http://127.0.0.1:8001/', 'http://127.0.0.1:8002/'], 1],
    ['an address that does not parse counts once per text', ['not a url', 'not a url', 'also not'], 2],
  ])('%s', (_case, addresses, sites) => {
    const entries = addresses.map((url, index) => visit(url, index + 1));
    expect(history_summary(entries, []).sites).toBe(sites);
  });

  it('a search narrows the journeys but not the visits and sites', () => {
    const all = [visit('https://cats.example/', 3, { journey_id: 1 }), visit('https://dogs.example/', 2, { journey_id: 2, title: 'Dogs' })];
    const summary = history_summary(all, journey_groups(filter_entries(all, '  DOG ')));
    expect(summary).toEqual({ visits: 2, sites: 2, journeys: 1 });
    expect(site_of('https://www.Dogs.example:8080/x')).toBe('dogs.example');
  });

  it.each([
    ['hour', 3_600_000],
    ['day', 86_400_000],
    ['week', 604_800_000],
  ] as const)('clearing %s starts exactly its span before now', (range, span) => {
    expect(clear_since(range, 10_000_000_000)).toBe(10_000_000_000 - span);
  });

  it('clearing everything has no start', () => {
    expect(clear_since('all', 1)).toBeNull();
  });
});
