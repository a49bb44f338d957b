import { ChevronDown, ChevronLeft, Star } from 'lucide-react';
import { useState } from 'react';
import type { Bookmark, BookmarkFolder } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { bookmarks_in, existing_folder, folder_counts, folder_trail, subfolders } from './bookmark_tree';

export interface BookmarkBarProps {
  open: boolean;
  bookmarks: readonly Bookmark[];
  folders: readonly BookmarkFolder[];
  /** Opens an address in the active tab. */
  onOpen: (url: string) => void;
  /** Opens the Bookmarks page. */
  onManage: () => void;
}

/** The strip of bookmarks under the toolbar: one folder level at a time, the top level first. */
export function BookmarkBar({ open, bookmarks, folders, onOpen, onManage }: BookmarkBarProps) {
  const [chosen, set_chosen] = useState<number | null>(null);
  const current = existing_folder(folders, chosen);
  const trail = folder_trail(folders, current);
  const level_folders = subfolders(folders, current);
  const level_bookmarks = bookmarks_in(bookmarks, current);
  const counts = folder_counts(bookmarks);
  const tab_index = open ? undefined : -1;

  return (
    <div className={class_names('bookmark-bar', open && 'is-open')} data-no-drag="" aria-hidden={!open}>
      <div className="bookmark-bar-inner">
        {current !== null ? (
          <button type="button" className="bookmark-bar-back" aria-label="Back to the top level" tabIndex={tab_index}
            onClick={() => set_chosen(null)}>
            <ChevronLeft size={12} aria-hidden="true" />
            <span>{trail.length > 1 ? trail[trail.length - 2]!.name : 'Bookmarks'}</span>
          </button>
        ) : null}
        <div className="bookmark-bar-items">
          {level_folders.map((folder) => (
            <button key={`f${folder.id}`} type="button" className="bookmark-bar-item is-folder" tabIndex={tab_index}
              title={`${folder.name} (${counts.get(folder.id) ?? 0})`} onClick={() => set_chosen(folder.id)}>
              <ChevronDown size={12} className="bookmark-bar-folder-icon" aria-hidden="true" />
              <span className="bookmark-bar-label">{folder.name}</span>
            </button>
          ))}
          {level_bookmarks.map((bookmark) => (
            <button key={`b${bookmark.id}`} type="button" className="bookmark-bar-item" tabIndex={tab_index}
              title={bookmark.url} onClick={() => onOpen(bookmark.url)}>
              <Star size={12} className="bookmark-bar-icon" aria-hidden="true" />
              <span className="bookmark-bar-label">{bookmark.title || bookmark.url}</span>
            </button>
          ))}
          {level_folders.length === 0 && level_bookmarks.length === 0 ? (
            <button type="button" className="bookmark-bar-hint" tabIndex={tab_index} onClick={onManage}>
              {current === null
                ? 'No bookmarks yet - save a page with the star, or import from another browser.'
                : 'This folder is empty.'}
            </button>
          ) : null}
        </div>
      </div>
    </div>
  );
}
