import { useState } from 'react';
import { log_failure } from '../bridge/log_failure';
import type { Bookmark, BookmarkFolder } from '../bridge/native_types';
import type { use_bookmark_list } from '../page_data/use_bookmark_list';
import { use_edit_keys } from './use_edit_keys';

export type BookmarkList = ReturnType<typeof use_bookmark_list>;
export type BookmarkField = 'title' | 'url';
export interface BookmarkEdit {
  id: number;
  field: BookmarkField;
  text: string;
}
export interface FolderEdit {
  id: number;
  text: string;
}

/** The one bookmark or folder being renamed (or readdressed) in place, and its commit. */
export function use_bookmark_edits(list: BookmarkList) {
  const [bookmark_edit, set_bookmark_edit] = useState<BookmarkEdit | null>(null);
  const [folder_edit, set_folder_edit] = useState<FolderEdit | null>(null);

  const commit_bookmark = () => {
    const edit = bookmark_edit;
    set_bookmark_edit(null);
    if (!edit || edit.text.trim() === '') return;
    const change = edit.field === 'title' ? list.rename(edit.id, edit.text.trim()) : list.setUrl(edit.id, edit.text.trim());
    change.catch(log_failure(edit.field === 'title' ? 'rename_bookmark failed:' : 'set_bookmark_url failed:'));
  };
  const bookmark_keys = use_edit_keys(commit_bookmark, () => set_bookmark_edit(null));

  const commit_folder = () => {
    const edit = folder_edit;
    set_folder_edit(null);
    if (!edit || edit.text.trim() === '') return;
    list.renameFolder(edit.id, edit.text.trim()).catch(log_failure('rename_bookmark_folder failed:'));
  };
  const folder_keys = use_edit_keys(commit_folder, () => set_folder_edit(null));

  return {
    bookmark_edit,
    set_bookmark_edit,
    bookmark_keys,
    folder_edit,
    set_folder_edit,
    folder_keys,
    begin_bookmark_edit: (bookmark: Bookmark, field: BookmarkField) => {
      bookmark_keys.start();
      set_bookmark_edit({ id: bookmark.id, field, text: field === 'title' ? bookmark.title : bookmark.url });
    },
    begin_folder_edit: (folder: BookmarkFolder) => {
      folder_keys.start();
      set_folder_edit({ id: folder.id, text: folder.name });
    },
    stop_editing: () => {
      set_bookmark_edit(null);
      set_folder_edit(null);
    },
  };
}

export type BookmarkEdits = ReturnType<typeof use_bookmark_edits>;
