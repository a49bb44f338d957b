import type { HistoryEntry } from '../bridge/native_types';

export interface RecentSiteTile {
  entry: HistoryEntry;
  /** The host with its port, without one leading "www.", in lower case. */
  host: string;
  monogram: string;
}

export const MAX_TILES = 4;

/** The host a tile shows for `url`, or null for an address that does not parse or has no host. */
export function tile_host(url: string): string | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  const host = parsed.host.toLowerCase().replace(/^www\./, '');
  return host === '' ? null : host;
}

/** The first letter or digit of `host`, upper-cased; "?" when it has none. */
export function monogram_of(host: string): string {
  const rest = host.replace(/^[^A-Za-z0-9]+/, '');
  return rest === '' ? '?' : rest[0]!.toUpperCase();
}

/** One tile per host from the newest visits, newest first, at most four. */
export function recent_site_tiles(entries: readonly HistoryEntry[]): RecentSiteTile[] {
  const tiles: RecentSiteTile[] = [];
  const taken = new Set<string>();
  for (const entry of entries) {
    const host = tile_host(entry.url);
    if (host === null || taken.has(host)) continue;
    taken.add(host);
    tiles.push({ entry, host, monogram: monogram_of(host) });
    if (tiles.length === MAX_TILES) break;
  }
  return tiles;
}
