// The address bar's suggestion rows: a pure function of the typed text and of the lists the
// browser shell already holds (this window's tabs, the bookmarks, the last history read and the
// search engine's label). Nothing here sends a command.
import type { Bookmark, HistoryEntry } from '../bridge/native_types';
import { classify_address_input, display_address, display_address_text, row_title } from '../address/address_input';
import { INTERNAL_PREFIX, INTERNAL_ROUTES, internal_route_of, type InternalRoute } from '../address/internal_address';

export type SuggestionKind = 'search' | 'url' | 'tab' | 'bookmark' | 'history' | 'page';

/** A highlighted part of a text: from `start` up to, not including, `end` (UTF-16 units). */
export interface MatchRange {
  start: number;
  end: number;
}

export interface Suggestion {
  key: string;
  kind: SuggestionKind;
  title: string;
  detail: string;
  /** What choosing the row opens; the typed text for a search row. */
  url: string;
  route?: InternalRoute;
  tabId?: string;
  titleMatches: MatchRange[];
  detailMatches: MatchRange[];
}

export interface SuggestionTab {
  id: string;
  url: string;
  title: string;
}

/** What the rows read of a bookmark and of a visit. */
export type SuggestionBookmark = Pick<Bookmark, 'id' | 'url' | 'title' | 'added_at'>;
export type SuggestionVisit = Pick<HistoryEntry, 'url' | 'title' | 'visited_at'>;

export interface SuggestionContext {
  history: readonly SuggestionVisit[];
  bookmarks: readonly SuggestionBookmark[];
  tabs: readonly SuggestionTab[];
  /** The chosen search engine's label; empty until the settings are read. */
  engine_label: string;
  /** The title of an internal page by route. */
  route_title(route: InternalRoute): string;
}

export const SUGGESTION_LIMIT = 6;

const KIND_BONUS: Record<'tab' | 'bookmark' | 'history', number> = { tab: 140, bookmark: 60, history: 0 };
const WORD_START_BEFORE = /[\s./\-_@:]/;

/**
 * How well `text` matches `query`, or null when it does not contain it (case ignored): 1000 for
 * the whole text, 800 at its start, else 620 after a separator or 420 elsewhere, less the position
 * (at most 60) and a fortieth of the text's length (at most 40).
 *   "Weekly report" / "rep" -> 612.675;  "Weekly report" / "port" -> 410.675.
 */
export function suggestion_score(text: string, query: string): number | null {
  return lowered_score(text.toLowerCase(), text.length, query.toLowerCase());
}

/** `suggestion_score` of a text already lower-cased (`length` is the text's own) and a lower-cased query. */
function lowered_score(haystack: string, length: number, needle: string): number | null {
  if (needle === '') return 0;
  const position = haystack.indexOf(needle);
  if (position === -1) return null;
  if (haystack === needle) return 1000;
  if (position === 0) return 800;
  const base = WORD_START_BEFORE.test(haystack[position - 1]!) ? 620 : 420;
  return base - Math.min(position, 60) - Math.min(length / 40, 40);
}

/** Every occurrence of the trimmed query in `text` (case ignored), left to right, never overlapping. */
export function match_ranges(text: string, query: string): MatchRange[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return [];
  const haystack = text.toLowerCase();
  const ranges: MatchRange[] = [];
  let from = 0;
  for (;;) {
    const start = haystack.indexOf(needle, from);
    if (start === -1) return ranges;
    ranges.push({ start, end: start + needle.length });
    from = start + needle.length;
  }
}

export interface TextSlice {
  text: string;
  marked: boolean;
}

/** `text` cut into plain and highlighted slices by `ranges`, for drawing as text. */
export function highlight_slices(text: string, ranges: readonly MatchRange[]): TextSlice[] {
  const slices: TextSlice[] = [];
  let at = 0;
  for (const { start, end } of ranges) {
    if (start < at || end > text.length || start >= end) continue;
    if (start > at) slices.push({ text: text.slice(at, start), marked: false });
    slices.push({ text: text.slice(start, end), marked: true });
    at = end;
  }
  if (at < text.length) slices.push({ text: text.slice(at), marked: false });
  return slices;
}

/** The best score of `query` over `texts`, or null when none contains it. */
export function best_field_score(texts: readonly string[], query: string): number | null {
  let best: number | null = null;
  for (const text of texts) {
    const score = suggestion_score(text, query);
    if (score !== null && (best === null || score > best)) best = score;
  }
  return best;
}

/** A row's texts as scored: the shown title and detail, and the three texts lower-cased once. */
interface ScoredTexts {
  title: string;
  detail: string;
  title_lower: string;
  detail_lower: string;
  url_lower: string;
}

function scored_texts(url: string, title: string, detail = display_address_text(url)): ScoredTexts {
  const shown_title = row_title(title, url);
  return {
    title: shown_title,
    detail,
    title_lower: shown_title.toLowerCase(),
    detail_lower: detail.toLowerCase(),
    url_lower: url.toLowerCase(),
  };
}

/**
 * The bookmarks' texts, made once per bookmark list rather than once per key: a list of 300,000
 * bookmarks would otherwise parse 300,000 addresses for every key typed. A new list (every
 * "bookmarks-changed" brings one) takes the details of addresses the last list already had.
 */
const bookmark_texts = new WeakMap<readonly SuggestionBookmark[], ScoredTexts[]>();
let last_details = new Map<string, string>();

function texts_of_bookmarks(bookmarks: readonly SuggestionBookmark[]): ScoredTexts[] {
  const known = bookmark_texts.get(bookmarks);
  if (known) return known;
  const details = new Map<string, string>();
  const texts = bookmarks.map((bookmark) => {
    const detail = last_details.get(bookmark.url) ?? display_address_text(bookmark.url);
    details.set(bookmark.url, detail);
    return scored_texts(bookmark.url, bookmark.title, detail);
  });
  last_details = details;
  bookmark_texts.set(bookmarks, texts);
  return texts;
}

/** The visits' texts (newest first), made once per history read. */
const visit_texts = new WeakMap<readonly SuggestionVisit[], ScoredTexts[]>();

function texts_of_visits(visits: readonly SuggestionVisit[]): ScoredTexts[] {
  let texts = visit_texts.get(visits);
  if (!texts) {
    texts = visits.map((visit) => scored_texts(visit.url, visit.title));
    visit_texts.set(visits, texts);
  }
  return texts;
}

/** Makes what the rows of a list read (each bookmark's and visit's texts) ahead of the first key. */
export function prepare_suggestion_lists(context: SuggestionContext) {
  texts_of_bookmarks(context.bookmarks);
  texts_of_visits(visits_newest_first(context.history));
}

interface Candidate {
  kind: 'tab' | 'bookmark' | 'history';
  /** What names it within its kind (tab id, bookmark id, visited address); its row's key is made of both. */
  name: string | number;
  url: string;
  texts: ScoredTexts;
  tabId?: string;
  total: number;
  recency: number;
  /** The order considered, so candidates equal in every other way keep it. */
  order: number;
}

/** The visits newest first, sorted once per history read rather than once per key. */
const sorted_visits = new WeakMap<readonly SuggestionVisit[], SuggestionVisit[]>();

function visits_newest_first(history: readonly SuggestionVisit[]): SuggestionVisit[] {
  let sorted = sorted_visits.get(history);
  if (!sorted) {
    sorted = [...history].sort((a, b) => b.visited_at - a.visited_at);
    sorted_visits.set(history, sorted);
  }
  return sorted;
}

const collator = new Intl.Collator();

/**
 * Below zero when a candidate of this total, recency and title ranks before `other`, zero on a tie:
 * best first is the higher total, then the newer, then the title in the locale's order.
 */
function rank_against(total: number, recency: number, title: string, other: Candidate): number {
  return other.total - total || other.recency - recency || collator.compare(title, other.texts.title);
}

/** Best first by rank; candidates equal in rank keep the order they were considered in. */
function ranks_before(a: Candidate, b: Candidate): boolean {
  const by_rank = rank_against(a.total, a.recency, a.texts.title, b);
  return by_rank !== 0 ? by_rank < 0 : a.order < b.order;
}

/**
 * The best `limit` candidates with distinct addresses, best first, kept as they come: a candidate
 * takes the place of a worse one of its own address, or of the worst kept. Taking each address's
 * best and then the best of those is what sorting everything and skipping seen addresses gives,
 * without sorting 300,000 matching bookmarks for six rows.
 */
class BestCandidates {
  readonly kept: Candidate[] = [];

  constructor(private readonly limit: number) {}

  /**
   * Whether a candidate of this total, recency and title could be kept: not when the list is full
   * and it ranks after the worst kept (it then ranks after any kept one of its own address too), so
   * nothing is made for the thousands of matches that could never be shown.
   */
  admits(total: number, recency: number, title: string): boolean {
    const worst = this.kept.length >= this.limit ? this.kept[this.kept.length - 1] : undefined;
    if (worst === undefined) return this.limit > 0;
    // A later candidate that ties the worst on every rank comes after it.
    return rank_against(total, recency, title, worst) < 0;
  }

  offer(candidate: Candidate) {
    const kept = this.kept;
    const same = kept.findIndex((other) => other.texts.url_lower === candidate.texts.url_lower);
    if (same !== -1) {
      if (!ranks_before(candidate, kept[same]!)) return;
      kept.splice(same, 1);
    } else if (kept.length >= this.limit) {
      if (kept.length === 0 || !ranks_before(candidate, kept[kept.length - 1]!)) return;
      kept.pop();
    }
    let at = kept.length;
    while (at > 0 && ranks_before(candidate, kept[at - 1]!)) at -= 1;
    kept.splice(at, 0, candidate);
  }
}

/** A text looked for over a list's texts, and where it was found. */
interface ListScan {
  needle: string;
  found: Int32Array;
}

/** How many of the latest looks are kept per list: enough for a few keys typed back and retyped. */
const KEPT_SCANS = 4;
const kept_scans = new WeakMap<readonly ScoredTexts[], ListScan[]>();

/**
 * Calls `matches` for the index of each of `texts` that could contain `needle`, in order, and
 * remembers those for which it answered true. A text that contains the needle contains any part of
 * it, so when one of the latest needles looked for is part of this one only where the longest such
 * was found is looked at again: typing on, or back and on again, narrows the search to fewer and
 * fewer texts instead of reading them all per key.
 */
function scan_narrowing(texts: readonly ScoredTexts[], needle: string, matches: (index: number) => boolean) {
  const scans = kept_scans.get(texts) ?? [];
  let narrowest: ListScan | undefined;
  for (const scan of scans) {
    if (needle.includes(scan.needle) && (narrowest === undefined || scan.needle.length > narrowest.needle.length)) narrowest = scan;
  }
  const found: number[] = [];
  if (narrowest !== undefined) {
    for (const index of narrowest.found) if (matches(index)) found.push(index);
  } else {
    for (let index = 0; index < texts.length; index += 1) if (matches(index)) found.push(index);
  }
  const kept = scans.filter((scan) => scan.needle !== needle);
  kept.push({ needle, found: Int32Array.from(found) });
  kept_scans.set(texts, kept.slice(-KEPT_SCANS));
}

/** Open tabs, bookmarks and visits that contain `text`, best first, one per address. */
export function ranked_candidates(text: string, context: SuggestionContext, limit: number): Suggestion[] {
  const needle = text.toLowerCase();
  const best = new BestCandidates(limit);
  let order = 0;
  // Called for every tab and for each bookmark and visit that may match; answers whether it matched,
  // kept or not. Nothing is made for one that does not match.
  const consider = (kind: Candidate['kind'], name: string | number, url: string, texts: ScoredTexts, recency: number, tabId?: string) => {
    let score = lowered_score(texts.title_lower, texts.title.length, needle);
    const detail_score = lowered_score(texts.detail_lower, texts.detail.length, needle);
    if (detail_score !== null && (score === null || detail_score > score)) score = detail_score;
    const url_score = lowered_score(texts.url_lower, url.length, needle);
    if (url_score !== null && (score === null || url_score > score)) score = url_score;
    if (score === null) return false;
    const total = score + KIND_BONUS[kind];
    if (!best.admits(total, recency, texts.title)) return true;
    const candidate: Candidate = { kind, name, url, texts, total, recency, order: order++ };
    if (tabId !== undefined) candidate.tabId = tabId;
    best.offer(candidate);
    return true;
  };
  for (const tab of context.tabs) consider('tab', tab.id, tab.url, scored_texts(tab.url, tab.title), 0, tab.id);
  const bookmarks = context.bookmarks;
  const texts = texts_of_bookmarks(bookmarks);
  scan_narrowing(texts, needle, (index) => {
    const bookmark = bookmarks[index]!;
    return consider('bookmark', bookmark.id, bookmark.url, texts[index]!, bookmark.added_at);
  });
  const visits = visits_newest_first(context.history);
  const texts_of_visit = texts_of_visits(visits);
  scan_narrowing(texts_of_visit, needle, (index) => {
    const visit = visits[index]!;
    return consider('history', visit.url, visit.url, texts_of_visit[index]!, visit.visited_at);
  });

  return best.kept.map((candidate) => {
    const { title, detail } = candidate.texts;
    const row: Suggestion = {
      key: candidate.kind + ':' + candidate.name,
      kind: candidate.kind,
      title,
      detail,
      url: candidate.url,
      titleMatches: match_ranges(title, text),
      detailMatches: match_ranges(detail, text),
    };
    if (candidate.tabId !== undefined) row.tabId = candidate.tabId;
    return row;
  });
}

/** For an empty field: the most recently visited sites, one row per display host. */
export function recent_host_rows(context: SuggestionContext, limit: number): Suggestion[] {
  const rows: Suggestion[] = [];
  const hosts = new Set<string>();
  for (const visit of visits_newest_first(context.history)) {
    if (rows.length >= limit) break;
    const host = display_address(visit.url).host;
    if (host === '' || hosts.has(host)) continue;
    hosts.add(host);
    rows.push({
      key: 'history:' + visit.url,
      kind: 'history',
      title: row_title(visit.title, visit.url),
      detail: display_address_text(visit.url),
      url: visit.url,
      titleMatches: [],
      detailMatches: [],
    });
  }
  return rows;
}

/** The one internal route that begins with the text (three characters at least), or null. */
export function route_completion(text: string): InternalRoute | null {
  const typed = text.trim().toLowerCase();
  if (typed.length < 3) return null;
  const found = INTERNAL_ROUTES.filter((route) => route.startsWith(typed));
  return found.length === 1 ? found[0]! : null;
}

export interface InlineCompletion {
  /** The display host that the typed text begins. */
  host: string;
  /** The scheme, host and port of the row's address. */
  origin: string;
}

/** The address's origin (scheme, host and a port other than the scheme's own), or null when it has none. */
export function origin_of(address: string): string | null {
  try {
    const origin = new URL(address).origin;
    return origin === 'null' ? null : origin;
  } catch {
    return null;
  }
}

/** The first row whose site's display host the typed text begins (two characters at least). */
export function inline_completion(text: string, rows: readonly Suggestion[]): InlineCompletion | null {
  const typed = text.trim();
  if (typed.length < 2) return null;
  const lowered = typed.toLowerCase();
  for (const row of rows) {
    const shown = display_address(row.url);
    if (shown.mode !== 'url' || shown.host === '' || shown.host.length <= typed.length) continue;
    if (!shown.host.toLowerCase().startsWith(lowered)) continue;
    const origin = origin_of(row.url);
    if (origin !== null) return { host: shown.host, origin };
  }
  return null;
}

export function url_suggestion(text: string, address: string): Suggestion {
  const detail = display_address_text(address);
  return {
    key: 'url:' + address,
    kind: 'url',
    title: text,
    detail,
    url: address,
    titleMatches: text === '' ? [] : [{ start: 0, end: text.length }],
    detailMatches: match_ranges(detail, text),
  };
}

export function search_suggestion(text: string, engine_label: string): Suggestion {
  const title = 'Search for “' + text + '”';
  return {
    key: 'search:' + text,
    kind: 'search',
    title,
    detail: engine_label,
    url: text,
    titleMatches: match_ranges(title, text),
    detailMatches: [],
  };
}

export function page_suggestion(route: InternalRoute, text: string, title: string): Suggestion {
  const address = INTERNAL_PREFIX + route;
  return {
    key: 'page:' + route,
    kind: 'page',
    title,
    detail: address,
    url: address,
    route,
    titleMatches: match_ranges(title, text),
    detailMatches: match_ranges(address, text),
  };
}

/** The row made from the typed text itself (trimmed), completed over `candidates`; null for no text. */
export function first_row(text: string, context: SuggestionContext, candidates: readonly Suggestion[]): Suggestion | null {
  if (text === '') return null;
  const route = route_completion(internal_route_of(text) ?? text);
  if (route !== null) return page_suggestion(route, text, context.route_title(route));
  const completion = inline_completion(text, candidates);
  if (completion !== null) return url_suggestion(text, completion.origin);
  const input = classify_address_input(text);
  switch (input.kind) {
    case 'external':
      return { ...url_suggestion(text, input.url), url: input.open };
    case 'notfound':
      return url_suggestion(text, text);
    case 'search':
      return search_suggestion(text, context.engine_label);
    default:
      return null;
  }
}

/** The panel's rows for the typed text: the first row, the best candidates, a trailing search row. */
export function build_suggestions(typed: string, context: SuggestionContext): Suggestion[] {
  const text = typed.trim();
  const candidates = text === ''
    ? recent_host_rows(context, SUGGESTION_LIMIT)
    : ranked_candidates(text, context, SUGGESTION_LIMIT);
  const first = first_row(text, context, candidates);
  const trailing = first !== null && first.kind !== 'search' ? search_suggestion(text, context.engine_label) : null;
  const room = Math.max(0, SUGGESTION_LIMIT - (first ? 1 : 0) - (trailing ? 1 : 0));
  return [...(first ? [first] : []), ...candidates.slice(0, room), ...(trailing ? [trailing] : [])];
}
