import { useCallback, useState } from 'react';
import * as bridge from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { Bookmark, BookmarkFolder } from '../bridge/native_types';
import { use_command_list } from './use_command_list';

/**
 * The bookmarks and their folders, read together at mount, on each "bookmarks-changed" and in
 * `reload`. A failed folder read leaves no folders and shows no error.
 */
export function use_bookmark_list() {
  const [folders, set_folders] = useState<BookmarkFolder[]>([]);
  const read = useCallback(() => {
    bridge.get_bookmark_folders().then(
      (answer) => set_folders(Array.isArray(answer) ? answer : []),
      (failure: unknown) => {
        log_failure('get_bookmark_folders failed:')(failure);
        set_folders([]);
      },
    );
    return bridge.get_bookmarks();
  }, []);
  const list = use_command_list<Bookmark>(read, 'bookmarks-changed');
  const then_reload = <Args extends unknown[]>(change: (...args: Args) => Promise<unknown>) =>
    async (...args: Args) => {
      await change(...args);
      await list.reload();
    };

  return {
    ...list,
    folders,
    remove: then_reload(bridge.remove_bookmark),
    rename: then_reload(bridge.rename_bookmark),
    setUrl: then_reload(bridge.set_bookmark_url),
    move: then_reload(bridge.move_bookmark),
    reorder: then_reload(bridge.reorder_bookmark),
    createFolder: then_reload(bridge.create_bookmark_folder),
    renameFolder: then_reload(bridge.rename_bookmark_folder),
    deleteFolder: then_reload(bridge.delete_bookmark_folder),
    moveFolder: then_reload(bridge.move_bookmark_folder),
    /** The number imported, or null when the dialog was cancelled. */
    importFile: async () => {
      const imported = await bridge.pick_bookmarks_file();
      await list.reload();
      return imported;
    },
    /** The number exported, or null when the dialog was cancelled. */
    exportFile: () => bridge.pick_bookmarks_export_path(),
  };
}
