// The suggestion lists as they cross to the worker that builds the rows. A list of 300,000
// bookmarks copied as 300,000 objects holds the chrome's main thread for a few hundred ms; as one
// string of all their texts and two number arrays it is copied in a few.
import type { SuggestionBookmark, SuggestionVisit } from './suggestions';

/** Many texts as one: each text's length in UTF-16 units, and the texts joined. */
export interface PackedTexts {
  lengths: Uint32Array;
  joined: string;
}

export function pack_texts(texts: readonly string[]): PackedTexts {
  const lengths = new Uint32Array(texts.length);
  for (let i = 0; i < texts.length; i++) lengths[i] = texts[i]!.length;
  return { lengths, joined: texts.join('') };
}

export function unpack_texts({ lengths, joined }: PackedTexts): string[] {
  const texts = new Array<string>(lengths.length);
  let at = 0;
  for (let i = 0; i < lengths.length; i++) {
    texts[i] = joined.slice(at, at + lengths[i]!);
    at += lengths[i]!;
  }
  return texts;
}

export interface PackedBookmarks {
  ids: Float64Array;
  added_at: Float64Array;
  urls: PackedTexts;
  titles: PackedTexts;
}

export function pack_bookmarks(bookmarks: readonly SuggestionBookmark[]): PackedBookmarks {
  return {
    ids: Float64Array.from(bookmarks, (bookmark) => bookmark.id),
    added_at: Float64Array.from(bookmarks, (bookmark) => bookmark.added_at),
    urls: pack_texts(bookmarks.map((bookmark) => bookmark.url)),
    titles: pack_texts(bookmarks.map((bookmark) => bookmark.title)),
  };
}

export function unpack_bookmarks(packed: PackedBookmarks): SuggestionBookmark[] {
  const urls = unpack_texts(packed.urls);
  const titles = unpack_texts(packed.titles);
  return urls.map((url, i) => ({ id: packed.ids[i]!, url, title: titles[i]!, added_at: packed.added_at[i]! }));
}

export interface PackedVisits {
  visited_at: Float64Array;
  urls: PackedTexts;
  titles: PackedTexts;
}

export function pack_visits(visits: readonly SuggestionVisit[]): PackedVisits {
  return {
    visited_at: Float64Array.from(visits, (visit) => visit.visited_at),
    urls: pack_texts(visits.map((visit) => visit.url)),
    titles: pack_texts(visits.map((visit) => visit.title)),
  };
}

export function unpack_visits(packed: PackedVisits): SuggestionVisit[] {
  const urls = unpack_texts(packed.urls);
  const titles = unpack_texts(packed.titles);
  return urls.map((url, i) => ({ url, title: titles[i]!, visited_at: packed.visited_at[i]! }));
}
