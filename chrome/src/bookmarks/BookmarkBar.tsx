import { ChevronDown, ChevronLeft, ChevronsRight, Star } from 'lucide-react';
import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import type { Bookmark, BookmarkFolder } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { bookmarks_in, existing_folder, folder_counts, folder_trail, subfolders } from './bookmark_tree';
import { fitting_count } from './bar_overflow';
import { bookmark_label, cut_text, LABEL_MAX_CHARS, TOOLTIP_MAX_CHARS } from './bookmark_text';

/**
 * The most items the row draws to measure which fit: an item is at least 38 px wide (its padding, icon
 * and gap), so no screen fits more. A level of 300,000 bookmarks thus costs the row 200 buttons.
 */
export const BAR_ROW_LIMIT = 200;
/** The most items the overflow panel draws; the rest are a press away on the Bookmarks page. */
export const BAR_MORE_LIMIT = 300;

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
  // The shell draws again on every tab change and key; the level is worked out again only when the
  // lists or the folder change.
  const level_folders = useMemo(() => subfolders(folders, current), [folders, current]);
  const level_bookmarks = useMemo(() => bookmarks_in(bookmarks, current), [bookmarks, current]);
  const counts = useMemo(() => folder_counts(bookmarks), [bookmarks]);
  const entry_count = level_folders.length + level_bookmarks.length;
  // The level's items from `from` up to `to`: only those drawn are made.
  const entries = (from: number, to: number): Entry[] => {
    const made: Entry[] = [];
    for (let at = from; at < Math.min(to, entry_count); at += 1) {
      made.push(at < level_folders.length
        ? { kind: 'folder', folder: level_folders[at]! }
        : { kind: 'bookmark', bookmark: level_bookmarks[at - level_folders.length]! });
    }
    return made;
  };
  const tab_index = open ? undefined : -1;
  const in_row = entries(0, BAR_ROW_LIMIT);
  const fitting = Math.min(use_fitting(row, `${current}:${in_row.map(entry_key).join(',')}`), in_row.length);
  const rest_count = entry_count - fitting;
  const show_more = open && more_open && rest_count > 0;
  const in_panel = show_more ? entries(fitting, fitting + BAR_MORE_LIMIT) : [];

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
          title={`${cut_text(folder.name, TOOLTIP_MAX_CHARS)} (${counts.get(folder.id) ?? 0})`}>
          <ChevronDown size={12} className="bookmark-bar-folder-icon" aria-hidden="true" />
          <span className="bookmark-bar-label">{cut_text(folder.name, LABEL_MAX_CHARS)}</span>
        </button>
      );
    }
    const { bookmark } = entry;
    return (
      <button key={entry_key(entry)} {...common} className={class_names('bookmark-bar-item', hidden && 'is-overflowing')}
        title={cut_text(bookmark.url, TOOLTIP_MAX_CHARS)}>
        <Star size={12} className="bookmark-bar-icon" aria-hidden="true" />
        <span className="bookmark-bar-label">{bookmark_label(bookmark)}</span>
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
            <span>{trail.length > 1 ? cut_text(trail[trail.length - 2]!.name, LABEL_MAX_CHARS) : 'Bookmarks'}</span>
          </button>
        ) : null}
        <div ref={row} className="bookmark-bar-items">
          {in_row.map((entry, index) => item(entry, index >= fitting))}
          {entry_count === 0 ? (
            <button type="button" className="bookmark-bar-hint" tabIndex={tab_index} onClick={onManage}>
              {current === null
                ? 'No bookmarks yet - save a page with the star, or import from another browser.'
                : 'This folder is empty.'}
            </button>
          ) : null}
        </div>
        {rest_count > 0 ? (
          <button ref={more_button} type="button" className={class_names('bookmark-bar-more-button', show_more && 'is-active')}
            tabIndex={tab_index} aria-label={`${rest_count} more bookmarks`} title={`${rest_count} more bookmarks`}
            aria-expanded={show_more} aria-controls="bookmark-bar-more" onClick={() => set_more_open(!more_open)}>
            <ChevronsRight size={14} aria-hidden="true" />
          </button>
        ) : null}
      </div>
      {show_more ? (
        <div id="bookmark-bar-more" className="bookmark-bar-more" role="group" aria-label="More bookmarks" onKeyDown={on_more_key}>
          {in_panel.map((entry) => item(entry, false))}
          {rest_count > in_panel.length ? (
            <button type="button" className="bookmark-bar-hint" onClick={() => {
              set_more_open(false);
              onManage();
            }}>
              {`${rest_count - in_panel.length} more on the Bookmarks page`}
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

function entry_key(entry: Entry): string {
  return entry.kind === 'folder' ? `f${entry.folder.id}` : `b${entry.bookmark.id}`;
}
