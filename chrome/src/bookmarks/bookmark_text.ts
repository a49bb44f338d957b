// Bookmark titles and addresses come from files and pages, so one can be megabytes long. What the
// chrome draws of them is cut to a length a person can read; the stored text is unchanged.

/** The longest label drawn for a bookmark or folder (a bar item, a page row, a button's name). */
export const LABEL_MAX_CHARS = 300;
/** The longest address or title put in a tooltip. */
export const TOOLTIP_MAX_CHARS = 2000;

/**
 * `text` cut to `max` characters (code points, so a pair of surrogates is never split), with an
 * ellipsis in place of what was cut. Shorter texts come back unchanged.
 */
export function cut_text(text: string, max: number): string {
  if (text.length <= max) return text;
  let end = 0;
  let chars = 0;
  while (end < text.length && chars < max) {
    const code = text.charCodeAt(end);
    end += code >= 0xd800 && code <= 0xdbff && end + 1 < text.length ? 2 : 1;
    chars += 1;
  }
  return end >= text.length ? text : `${text.slice(0, end)}…`;
}

/** What a bookmark is called where it is drawn: its title, or its address when the title is empty. */
export function bookmark_label(bookmark: { title: string; url: string }): string {
  return cut_text(bookmark.title || bookmark.url, LABEL_MAX_CHARS);
}
