// Reading the bookmark tree as the bar and the Bookmarks page show it: one folder level at a time,
// with the path down to it.
import type { Bookmark, BookmarkFolder } from '../bridge/native_types';

/**
 * The folders from the top level down to `current`, following parent links upward; a link to a
 * folder that does not exist ends the walk, and at most folders + 1 steps are taken, so parent
 * links that loop cannot hang it.
 */
export function folder_trail(folders: readonly BookmarkFolder[], current: number | null): BookmarkFolder[] {
  const by_id = new Map(folders.map((folder) => [folder.id, folder]));
  const trail: BookmarkFolder[] = [];
  let id = current;
  for (let steps = 0; id !== null && steps <= folders.length; steps += 1) {
    const folder = by_id.get(id);
    if (!folder) break;
    trail.unshift(folder);
    id = folder.parent;
  }
  return trail;
}

/** The folder shown: `current` while it exists, else the top level. */
export function existing_folder(folders: readonly BookmarkFolder[], current: number | null): number | null {
  return current !== null && folders.some((folder) => folder.id === current) ? current : null;
}

export function subfolders(folders: readonly BookmarkFolder[], parent: number | null): BookmarkFolder[] {
  return folders.filter((folder) => folder.parent === parent);
}

export function bookmarks_in(bookmarks: readonly Bookmark[], folder: number | null): Bookmark[] {
  return bookmarks.filter((bookmark) => bookmark.folder === folder);
}

/** The number of bookmarks directly in each folder. */
export function folder_counts(bookmarks: readonly Bookmark[]): Map<number, number> {
  const counts = new Map<number, number>();
  for (const bookmark of bookmarks) {
    if (bookmark.folder !== null) counts.set(bookmark.folder, (counts.get(bookmark.folder) ?? 0) + 1);
  }
  return counts;
}
