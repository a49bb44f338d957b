import { useCallback, useEffect, useRef, useState } from 'react';
import {
  get_bookmark_folders,
  get_bookmarks,
  get_browser_settings,
  get_downloads,
} from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { Bookmark, BookmarkFolder, Download, SettingsView } from '../bridge/native_types';
import { listen_event } from '../bridge/platform';
import { newest_answers } from '../bridge/newest_answers';

/**
 * The profile data the shell shows: bookmarks and folders, downloads and settings. Each is read at
 * mount and again whenever its announcement event arrives; every answer replaces the list whole.
 */
export function use_profile_data() {
  // The shown bookmarks and the number of the read that answered them.
  const [shown_bookmarks, set_shown_bookmarks] = useState<{ list: Bookmark[]; read: number }>({ list: [], read: 0 });
  const [folders, set_folders] = useState<BookmarkFolder[]>([]);
  const [downloads, set_downloads] = useState<Download[]>([]);
  const [settings, set_settings] = useState<SettingsView | null>(null);

  // Both readers of the bookmarks share one order, so an older list never replaces a newer one.
  const bookmark_reads = useRef(newest_answers());
  const folder_reads = useRef(newest_answers());
  const show_bookmarks = useCallback((list: Bookmark[], read: number) => {
    set_shown_bookmarks({ list: Array.isArray(list) ? list : [], read });
  }, []);
  /** Reads the bookmarks again; answers the number of this read (see `bookmarks_read`). */
  const read_bookmarks = useCallback(() => {
    const read = bookmark_reads.current.start();
    get_bookmarks().then((list) => {
      if (read.current()) show_bookmarks(list, read.ticket);
    }, log_failure('get_bookmarks failed:'));
    return read.ticket;
  }, [show_bookmarks]);

  useEffect(() => {
    let live = true;
    const keep = <T,>(set: (value: T) => void) => (value: T) => {
      if (live) set(value);
    };
    const in_order = <T,>(read: { current(): boolean }, set: (value: T) => void) => (value: T) => {
      if (read.current()) set(value);
    };
    const read_all_bookmarks = () => {
      const bookmarks_read = bookmark_reads.current.start();
      const folders_read = folder_reads.current.start();
      const show = (list: Bookmark[]) => show_bookmarks(list, bookmarks_read.ticket);
      get_bookmarks().then(in_order(bookmarks_read, keep(show)), log_failure('get_bookmarks failed:'));
      get_bookmark_folders().then(in_order(folders_read, keep(set_folders)), log_failure('get_bookmark_folders failed:'));
    };
    const read_downloads = () => get_downloads().then(keep(set_downloads), log_failure('get_downloads failed:'));
    const read_settings = () => get_browser_settings().then(keep(set_settings), log_failure('get_browser_settings failed:'));

    read_all_bookmarks();
    const removers = [listen_event('bookmarks-changed', read_all_bookmarks)];
    read_downloads();
    removers.push(listen_event('downloads-changed', read_downloads));
    read_settings();
    removers.push(listen_event('settings-changed', read_settings));
    return () => {
      live = false;
      removers.forEach((remove) => remove());
    };
  }, [show_bookmarks]);

  return {
    bookmarks: shown_bookmarks.list,
    /** The number of the read whose answer `bookmarks` is: a list read after a change shows it. */
    bookmarks_read: shown_bookmarks.read,
    folders,
    downloads,
    settings,
    set_settings,
    read_bookmarks,
  };
}
