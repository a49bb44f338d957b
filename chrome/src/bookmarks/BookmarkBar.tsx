import { ChevronDown, ChevronLeft, ChevronsRight, Star } from 'lucide-react';
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import type { Bookmark, BookmarkFolder } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { bookmarks_in, existing_folder, folder_counts, folder_trail, subfolders } from './bookmark_tree';
import { fitting_count } from './bar_overflow';

export interface BookmarkBarProps {
  open: boolean;
  bookmarks: readonly Bookmark[];
  folders: readonly BookmarkFolder[];
  /** Opens an address in the active tab. */
  onOpen: (url: string) => void;
  /** Opens the Bookmarks page. */
  onManage: () => void;
}

type Entry = { kind: 'folder'; folder: BookmarkFolder } | { kind: 'bookmark'; bookmark: Bookmark };

/**
 * Measures which leading items of the row fit whole; the rest go behind the overflow button. Measured
 * again whenever the row's width or its items change.
 */
function use_fitting(row: RefObject<HTMLDivElement | null>, items_key: string): number {
  const [fitting, set_fitting] = useState(Number.POSITIVE_INFINITY);
  useLayoutEffect(() => {
    const element = row.current;
    if (!element) return;
    const measure = () => {
      const limit = element.getBoundingClientRect().right;
      const rights = [...element.children].map((child) => child.getBoundingClientRect().right);
      set_fitting(fitting_count(rights, limit));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [row, items_key]);
  return fitting;
}

/** The strip of bookmarks under the toolbar: one folder level at a time, the top level first. */
export function BookmarkBar({ open, bookmarks, folders, onOpen, onManage }: BookmarkBarProps) {
  const [chosen, set_chosen] = useState<number | null>(null);
  const [more_open, set_more_open] = useState(false);
  const row = useRef<HTMLDivElement>(null);
  const more_button = useRef<HTMLButtonElement>(null);
  const current = existing_folder(folders, chosen);
  const trail = folder_trail(folders, current);
  const entries: Entry[] = [
    ...subfolders(folders, current).map((folder): Entry => ({ kind: 'folder', folder })),
    ...bookmarks_in(bookmarks, current).map((bookmark): Entry => ({ kind: 'bookmark', bookmark })),
  ];
  const counts = folder_counts(bookmarks);
  const tab_index = open ? undefined : -1;
  const fitting = use_fitting(row, `${current}:${entries.map(entry_key).join(',')}`);
  const rest = entries.slice(fitting);
  const show_more = open && more_open && rest.length > 0;

  const choose = (entry: Entry) => {
    set_more_open(false);
    if (entry.kind === 'folder') set_chosen(entry.folder.id);
    else onOpen(entry.bookmark.url);
  };

  const item = (entry: Entry, hidden: boolean) => {
    const common = {
      type: 'button' as const,
      tabIndex: hidden ? -1 : tab_index,
      'aria-hidden': hidden || undefined,
      onClick: () => choose(entry),
    };
    if (entry.kind === 'folder') {
      const { folder } = entry;
      return (
        <button key={entry_key(entry)} {...common} className={class_names('bookmark-bar-item is-folder', hidden && 'is-overflowing')}
          title={`${folder.name} (${counts.get(folder.id) ?? 0})`}>
          <ChevronDown size={12} className="bookmark-bar-folder-icon" aria-hidden="true" />
          <span className="bookmark-bar-label">{folder.name}</span>
        </button>
      );
    }
    const { bookmark } = entry;
    return (
      <button key={entry_key(entry)} {...common} className={class_names('bookmark-bar-item', hidden && 'is-overflowing')}
        title={bookmark.url}>
        <Star size={12} className="bookmark-bar-icon" aria-hidden="true" />
        <span className="bookmark-bar-label">{bookmark.title || bookmark.url}</span>
      </button>
    );
  };

  const on_more_key = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    set_more_open(false);
    more_button.current?.focus();
  };

  return (
    <div className={class_names('bookmark-bar', open && 'is-open')} data-no-drag="" aria-hidden={!open}>
      <div className="bookmark-bar-inner">
        {current !== null ? (
          <button type="button" className="bookmark-bar-back" aria-label="Back to the top level" tabIndex={tab_index}
            onClick={() => {
              set_more_open(false);
              set_chosen(null);
            }}>
            <ChevronLeft size={12} aria-hidden="true" />
            <span>{trail.length > 1 ? trail[trail.length - 2]!.name : 'Bookmarks'}</span>
          </button>
        ) : null}
        <div ref={row} className="bookmark-bar-items">
          {entries.map((entry, index) => item(entry, index >= fitting))}
          {entries.length === 0 ? (
            <button type="button" className="bookmark-bar-hint" tabIndex={tab_index} onClick={onManage}>
              {current === null
                ? 'No bookmarks yet - save a page with the star, or import from another browser.'
                : 'This folder is empty.'}
            </button>
          ) : null}
        </div>
        {rest.length > 0 ? (
          <button ref={more_button} type="button" className={class_names('bookmark-bar-more-button', show_more && 'is-active')}
            tabIndex={tab_index} aria-label={`${rest.length} more bookmarks`} title={`${rest.length} more bookmarks`}
            aria-expanded={show_more} aria-controls="bookmark-bar-more" onClick={() => set_more_open(!more_open)}>
            <ChevronsRight size={14} aria-hidden="true" />
          </button>
        ) : null}
      </div>
      {show_more ? (
        <div id="bookmark-bar-more" className="bookmark-bar-more" role="group" aria-label="More bookmarks" onKeyDown={on_more_key}>
          {rest.map((entry) => item(entry, false))}
        </div>
      ) : null}
    </div>
  );
}

function entry_key(entry: Entry): string {
  return entry.kind === 'folder' ? `f${entry.folder.id}` : `b${entry.bookmark.id}`;
}
