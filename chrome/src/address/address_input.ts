// What typed address-bar text means, and how an address is shown while the bar is not edited.
// Web addresses are read by the URL standard's parser (the engine's `URL`).
import { INTERNAL_PREFIX, internal_route_of, is_registered_route } from './internal_address';

export type AddressInput =
  | { kind: 'empty' }
  | { kind: 'internal'; route: string }
  | { kind: 'notfound'; route: string }
  /**
   * `url` is the address shown for it; `open` the text handed to the native side: the typed text
   * when it named no scheme, so that a site that does not answer over https is tried over http.
   */
  | { kind: 'external'; url: string; open: string }
  | { kind: 'search'; query: string };

export type AddressDisplayMode = 'internal' | 'empty' | 'search' | 'url';

export interface AddressDisplay {
  mode: AddressDisplayMode;
  /** Shown in a soft colour before the host; empty when there is none. */
  label: string;
  host: string;
  rest: string;
  secure: boolean;
}

function parse_url(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

const SCHEME = /^[a-z][a-z0-9+.-]*:/i;

/**
 * The schemes a text may name without "//" after its colon: those the browser loads ("http",
 * "https", "about"), those it hands to the system's programs, and those of addresses it refuses by
 * name. The native side reads typed text by the same list.
 */
export const KNOWN_SCHEMES: ReadonlySet<string> = new Set([
  'http', 'https', 'about',
  'mailto', 'tel', 'sms', 'callto', 'webcal', 'magnet',
  'file', 'ftp', 'data', 'blob', 'ws', 'wss', 'view-source', 'filesystem',
]);

/**
 * A text that already names a scheme other than http and https ("file:///usr/a.html",
 * "mailto:a@b.c"): kept as it is, never garbled into an https address; the native side refuses what
 * it does not open. The word before the colon counts as a scheme only when the browser knows it or
 * "//" follows the colon, so "site:example.com" and "user:pass@example.com" go on as other text.
 * Script addresses are never taken as addresses.
 */
function other_scheme_address(text: string): URL | null {
  if (!SCHEME.test(text)) return null;
  const url = parse_url(text);
  if (!url || url.protocol === 'http:' || url.protocol === 'https:' || url.protocol === 'javascript:') return null;
  const scheme = url.protocol.slice(0, -1);
  const slashes = text.slice(url.protocol.length).startsWith('//');
  return slashes || KNOWN_SCHEMES.has(scheme) ? url : null;
}

/**
 * Classifies typed text: an internal address (registered or not), a web address, or a search.
 *   "example.com" -> external "https://example.com/", opened as typed;  "localhost:3000" -> search;
 *   "site:example.com" -> search;  "HTTP://Example.com/a b" -> external "http://example.com/a%20b".
 */
export function classify_address_input(text: string): AddressInput {
  const trimmed = text.trim();
  if (trimmed === '') return { kind: 'empty' };
  const route = internal_route_of(trimmed);
  if (route !== null) return is_registered_route(route) ? { kind: 'internal', route } : { kind: 'notfound', route };
  if (/^https?:\/\//i.test(trimmed)) {
    const url = parse_url(trimmed);
    if (url) return { kind: 'external', url: url.href, open: url.href };
  }
  if (trimmed.includes(' ')) return { kind: 'search', query: trimmed };
  const other = other_scheme_address(trimmed);
  if (other) return { kind: 'external', url: other.href, open: other.href };
  if (trimmed.includes('.')) {
    const url = parse_url('https://' + trimmed);
    if (url) return { kind: 'external', url: url.href, open: trimmed };
  }
  return { kind: 'search', query: trimmed };
}

/** The text handed to navigate_tab or create_tab; empty for empty input. The native side turns a query into a search address. */
export function address_to_open(text: string): string {
  const input = classify_address_input(text);
  switch (input.kind) {
    case 'internal':
    case 'notfound':
      return INTERNAL_PREFIX + input.route;
    case 'external':
      return input.open;
    case 'search':
      return input.query;
    case 'empty':
      return '';
  }
}

// A Google results page: the label "google" (alone or after subdomains) followed by a suffix of
// letters and dots, such as "google.com" or "www.google.co.uk".
const GOOGLE_HOST = /^(?:.+\.)?google\.[a-z.]+$/i;

/** How `address` is shown in the bar while it is not edited. */
export function display_address(address: string): AddressDisplay {
  const route = internal_route_of(address);
  if (route !== null) return { mode: 'internal', label: INTERNAL_PREFIX, host: route, rest: '', secure: true };
  if (address === '') return { mode: 'empty', label: '', host: '', rest: '', secure: true };
  const url = parse_url(address);
  if (!url) return { mode: 'search', label: 'Search', host: '', rest: '', secure: true };
  const secure = url.protocol === 'https:';
  if (GOOGLE_HOST.test(url.hostname) && url.pathname === '/search') {
    return { mode: 'search', label: 'Search', host: url.searchParams.get('q') ?? '', rest: '', secure };
  }
  const host = url.host.replace(/^www\./i, '');
  const joined = url.pathname + url.search + url.hash;
  return { mode: 'url', label: '', host, rest: joined === '/' ? '' : joined, secure };
}

/** `address` as one line of text, for rows that list pages. */
export function display_address_text(address: string): string {
  const shown = display_address(address);
  switch (shown.mode) {
    case 'internal':
      return INTERNAL_PREFIX + shown.host;
    case 'search':
      return 'Search ' + shown.host;
    case 'url':
      return shown.host + shown.rest;
    case 'empty':
      return '';
  }
}

/** The title shown for a row: the trimmed title, unless it is empty or just the address. */
export function row_title(title: string, address: string): string {
  const trimmed = title.trim();
  return trimmed === '' || trimmed === address ? display_address_text(address) : trimmed;
}
