// The Bookmarks page's rules apart from its drawing: which rows show, where a drop lands, and the
// notice texts of imports and exports.
import type { Bookmark, BookmarkFolder } from '../bridge/native_types';

export function page_word(count: number): string {
  return count === 1 ? ' page' : ' pages';
}

/** Bookmark rows: the current folder's, or during a search every match from all folders. */
export function bookmark_rows(bookmarks: readonly Bookmark[], current: number | null, search: string): Bookmark[] {
  const needle = search.trim().toLowerCase();
  if (needle === '') return bookmarks.filter((bookmark) => bookmark.folder === current);
  return bookmarks.filter(
    (bookmark) => bookmark.title.toLowerCase().includes(needle) || bookmark.url.toLowerCase().includes(needle),
  );
}

export function folder_rows(folders: readonly BookmarkFolder[], current: number | null, search: string): BookmarkFolder[] {
  if (search.trim() !== '') return [];
  return folders.filter((folder) => folder.parent === current);
}

/** The number of rows whose vertical midpoint lies above the pointer. */
export function bookmark_drop_slot(row_boxes: readonly { top: number; height: number }[], pointer_y: number): number {
  return row_boxes.filter((box) => box.top + box.height / 2 < pointer_y).length;
}

/** The index among the bookmark rows that a drop at `slot` sends with the reorder. */
export function drop_index(slot: number, folder_row_count: number, creating_folder: boolean): number {
  return Math.max(0, slot - folder_row_count - (creating_folder ? 1 : 0));
}

export function import_notice(answer: number | null): string | null {
  if (answer === null) return null;
  if (answer === 0) return 'Nothing new to import - those pages are already saved.';
  return `Imported ${answer}${page_word(answer)}.`;
}

export function export_notice(answer: number | null): string | null {
  if (answer === null) return null;
  return `Exported ${answer}${page_word(answer)}.`;
}

export function browser_import_notice(browser: string, answer: number): string {
  if (answer === 0) return `Nothing new from ${browser} - those pages are already saved.`;
  return `Imported ${answer}${page_word(answer)} from ${browser}.`;
}

export function search_hint(search: string, matches: number): string {
  if (matches === 0) return `Nothing matches “${search.trim()}”.`;
  return `${matches} ${matches === 1 ? 'match' : 'matches'} across every folder.`;
}
