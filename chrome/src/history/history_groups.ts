import type { HistoryEntry } from '../bridge/native_types';

export type ClearRange = 'hour' | 'day' | 'week' | 'all';

export const CLEAR_RANGES: readonly { value: ClearRange; label: string; span: number | null }[] = [
  { value: 'hour', label: 'the last hour', span: 3_600_000 },
  { value: 'day', label: 'the last 24 hours', span: 86_400_000 },
  { value: 'week', label: 'the last 7 days', span: 604_800_000 },
  { value: 'all', label: 'everything', span: null },
];

/** The moment from which `range` clears, or null for the whole history. */
export function clear_since(range: ClearRange, now: number): number | null {
  const span = CLEAR_RANGES.find((entry) => entry.value === range)?.span ?? null;
  return span === null ? null : now - span;
}

export interface HistoryGroup {
  key: string;
  /** The day's text in the timeline; empty for a journey. */
  heading: string;
  /** Newest first in the timeline, oldest first in a journey. */
  entries: HistoryEntry[];
}

/** The entries whose title or address contains `search` (trimmed, any case); all for an empty one. */
export function filter_entries(entries: readonly HistoryEntry[], search: string): readonly HistoryEntry[] {
  const needle = search.trim().toLowerCase();
  if (needle === '') return entries;
  return entries.filter((entry) => (entry.title ?? '').toLowerCase().includes(needle) || entry.url.toLowerCase().includes(needle));
}

const DAY_FORMAT = new Intl.DateTimeFormat(undefined, { year: 'numeric', month: 'long', day: 'numeric' });

/** The local calendar day of a time, as a key (cheaper than formatting every entry's date). */
export function local_day_key(ms: number): string {
  const date = new Date(ms);
  return `${date.getFullYear()}-${date.getMonth()}-${date.getDate()}`;
}

export function day_heading(ms: number): string {
  return DAY_FORMAT.format(new Date(ms));
}

/** Groups newest-first entries by their local day, newest day first, newest first inside. */
export function timeline_groups(
  newest_first: readonly HistoryEntry[],
  day_key: (ms: number) => string = local_day_key,
  day_text: (ms: number) => string = day_heading,
): HistoryGroup[] {
  const groups = new Map<string, HistoryGroup>();
  for (const entry of newest_first) {
    const key = day_key(entry.visited_at);
    let group = groups.get(key);
    if (!group) {
      group = { key, heading: day_text(entry.visited_at), entries: [] };
      groups.set(key, group);
    }
    group.entries.push(entry);
  }
  return [...groups.values()];
}

/** The journey an entry belongs to: its journey, else its own visit, else its time. */
export function journey_key(entry: HistoryEntry): string {
  if (entry.journey_id) return `j${entry.journey_id}`;
  if (entry.visit_id) return `v${entry.visit_id}`;
  return `t${entry.visited_at}`;
}

/** Journeys, each oldest first; the journey with the newest visit first, ties in the order met. */
export function journey_groups(entries: readonly HistoryEntry[]): HistoryGroup[] {
  const groups = new Map<string, HistoryGroup>();
  for (const entry of entries) {
    const key = journey_key(entry);
    let group = groups.get(key);
    if (!group) {
      group = { key, heading: '', entries: [] };
      groups.set(key, group);
    }
    group.entries.push(entry);
  }
  const newest = new Map<HistoryGroup, number>();
  for (const group of groups.values()) {
    group.entries.sort((a, b) => a.visited_at - b.visited_at);
    newest.set(group, group.entries[group.entries.length - 1]!.visited_at);
  }
  // Array sort is stable, so groups with equal times keep the order in which they were met.
  return [...groups.values()].sort((a, b) => newest.get(b)! - newest.get(a)!);
}

/** The host a visit counts under: no port, no leading "www.", any case; the text itself when it does not parse. */
export function site_of(url: string): string {
  try {
    return new URL(url).hostname.toLowerCase().replace(/^www\./, '');
  } catch {
    return url;
  }
}

export interface HistorySummary {
  visits: number;
  sites: number;
  journeys: number;
}

export function history_summary(all: readonly HistoryEntry[], journeys: readonly HistoryGroup[]): HistorySummary {
  return { visits: all.length, sites: new Set(all.map((entry) => site_of(entry.url))).size, journeys: journeys.length };
}

/** "1 visit", "2 visits": a number and its word, in the singular for exactly one. */
export function count_text(count: number, one: string, many: string): string {
  return `${count} ${count === 1 ? one : many}`;
}

export interface ShownGroup extends HistoryGroup {
  /** The group's whole number of entries, of which `entries` may be the first part. */
  total: number;
  /** The times of the whole group's first and last entries, drawn or not. */
  first_at: number;
  last_at: number;
}

/** The groups cut to at most `budget` rows in all; each keeps the count and the ends of its whole self. */
export function within_budget(groups: readonly HistoryGroup[], budget: number): ShownGroup[] {
  const shown: ShownGroup[] = [];
  let left = budget;
  for (const group of groups) {
    if (left <= 0) break;
    const entries = group.entries.length <= left ? group.entries : group.entries.slice(0, left);
    shown.push({
      ...group,
      entries,
      total: group.entries.length,
      first_at: group.entries[0]!.visited_at,
      last_at: group.entries[group.entries.length - 1]!.visited_at,
    });
    left -= group.entries.length;
  }
  return shown;
}
