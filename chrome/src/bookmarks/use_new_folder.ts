import { useState } from 'react';
import { log_failure } from '../bridge/log_failure';
import type { BookmarkList } from './use_bookmark_edits';
import { use_edit_keys } from './use_edit_keys';

/** The folder being named before it is made, inside the folder shown (`current`). */
export function use_new_folder(list: BookmarkList, current: number | null) {
  const [creating, set_creating] = useState(false);
  const [name, set_name] = useState('');

  const commit = () => {
    set_creating(false);
    const trimmed = name.trim();
    set_name('');
    if (trimmed === '') return;
    list.createFolder(trimmed, current).catch(log_failure('create_bookmark_folder failed:'));
  };
  const keys = use_edit_keys(commit, () => {
    set_creating(false);
    set_name('');
  });

  return {
    creating,
    name,
    set_name,
    keys,
    begin: () => {
      keys.start();
      set_name('');
      set_creating(true);
    },
  };
}

export type NewFolder = ReturnType<typeof use_new_folder>;
