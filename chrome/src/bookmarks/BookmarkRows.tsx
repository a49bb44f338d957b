import { Bookmark as BookmarkIcon, ChevronRight, Folder, Pencil, Trash2 } from 'lucide-react';
import { log_failure } from '../bridge/log_failure';
import type { Bookmark, BookmarkFolder } from '../bridge/native_types';
import { Button } from '../components/Button';
import { class_names } from '../components/class_names';
import { format_when } from '../page_data/format_when';
import { FaviconImage } from '../tabs/FaviconImage';
import { bookmark_label, cut_text, LABEL_MAX_CHARS, TOOLTIP_MAX_CHARS } from './bookmark_text';
import { page_word } from './bookmarks_page_rules';
import type { BookmarkDrag } from './use_bookmark_drag';
import type { BookmarkEdits, BookmarkList } from './use_bookmark_edits';
import type { NewFolder } from './use_new_folder';

/** A row's place in the list and the ref that measures it (only the rows in view are drawn). */
interface ListPlace {
  slot: number;
  measure: (element: Element | null) => void;
}

interface FolderRowProps extends ListPlace {
  folder: BookmarkFolder;
  count: number;
  list: BookmarkList;
  edits: BookmarkEdits;
  drag: BookmarkDrag;
  open_folder: (id: number) => void;
}

/** A folder: opens on a click, takes a dragged bookmark, renames in place. */
export function BookmarkFolderRow({ slot, measure, folder, count, list, edits, drag, open_folder }: FolderRowProps) {
  const { folder_edit } = edits;
  const name = cut_text(folder.name, LABEL_MAX_CHARS);
  return (
    <li ref={measure} data-index={slot} data-slot={slot} className="store-row bm-folder-row">
      {folder_edit?.id === folder.id ? (
        <input className="zv-input bm-edit" aria-label="Folder name" autoFocus value={folder_edit.text}
          onChange={(event) => edits.set_folder_edit({ id: folder.id, text: event.target.value })}
          onKeyDown={edits.folder_keys.onKeyDown} onBlur={edits.folder_keys.onBlur} />
      ) : (
        <button type="button" className="store-row-main" onClick={() => open_folder(folder.id)}
          onDragOver={drag.on_folder_drag_over} onDrop={(event) => drag.on_folder_drop(event, folder)}>
          <span className="store-row-title">
            <Folder size={14} aria-hidden="true" /> {name}
          </span>
          <span className="store-row-url">{`${count}${page_word(count)}`}</span>
        </button>
      )}
      <Button variant="quiet" type="button" aria-label={`Rename folder ${name}`}
        onClick={() => edits.begin_folder_edit(folder)}>
        <Pencil size={14} aria-hidden="true" />
      </Button>
      <Button variant="quiet" type="button" aria-label={`Delete folder ${name}`}
        title="Deletes the folder. What is inside it moves up a level."
        onClick={() => void list.deleteFolder(folder.id).catch(log_failure('delete_bookmark_folder failed:'))}>
        <Trash2 size={14} aria-hidden="true" />
      </Button>
    </li>
  );
}

/** The row of the folder being named. */
export function NewFolderRow({ slot, measure, new_folder }: ListPlace & { new_folder: NewFolder }) {
  return (
    <li ref={measure} data-index={slot} data-slot={slot} className="store-row bm-folder-row bm-new-folder">
      <input className="zv-input bm-edit" aria-label="New folder name" placeholder="Folder name" autoFocus
        value={new_folder.name} onChange={(event) => new_folder.set_name(event.target.value)}
        onKeyDown={new_folder.keys.onKeyDown} onBlur={new_folder.keys.onBlur} />
    </li>
  );
}

interface BookmarkRowProps extends ListPlace {
  bookmark: Bookmark;
  /** The folder's name when the list shows search results from every folder. */
  where: string | null;
  list: BookmarkList;
  edits: BookmarkEdits;
  drag: BookmarkDrag;
  navigate: (url: string) => void;
}

/** A bookmark: opens on a click, drags to another place, renames or readdresses in place. */
export function BookmarkRow({ bookmark, slot, measure, where, list, edits, drag, navigate }: BookmarkRowProps) {
  const editing = edits.bookmark_edit?.id === bookmark.id ? edits.bookmark_edit : null;
  const label = bookmark_label(bookmark);
  return (
    <li ref={measure} data-index={slot} data-slot={slot} data-bookmark-id={bookmark.id}
      className={class_names('store-row', drag.dragged === bookmark.id && 'is-dragging',
        drag.dragged !== null && drag.slot === slot && 'is-drop-target')}
      draggable={editing === null && drag.offered}
      onDragStart={(event) => drag.start(event, bookmark.id)}
      onDragEnd={drag.end_drag}>
      {editing ? (
        <input className="zv-input bm-edit" autoFocus value={editing.text}
          aria-label={editing.field === 'title' ? 'Bookmark name' : 'Bookmark address'}
          onChange={(event) => edits.set_bookmark_edit({ ...editing, text: event.target.value })}
          onKeyDown={edits.bookmark_keys.onKeyDown} onBlur={edits.bookmark_keys.onBlur} />
      ) : (
        <>
          <button type="button" className="store-row-main" title={cut_text(bookmark.url, TOOLTIP_MAX_CHARS)} onClick={() => navigate(bookmark.url)}>
            <span className="store-row-title">
              <span className="bm-row-icon">
                <FaviconImage favicon={null} fallback={<BookmarkIcon size={13} aria-hidden="true" />} />
              </span>
              {label}
            </span>
            <span className="store-row-url">
              {where !== null ? <span className="bm-where">{`${where} · `}</span> : null}
              {cut_text(bookmark.url, LABEL_MAX_CHARS)}
            </span>
          </button>
          <span className="store-row-when">{format_when(bookmark.added_at)}</span>
          <Button variant="quiet" type="button" aria-label={`Rename ${label}`}
            onClick={() => edits.begin_bookmark_edit(bookmark, 'title')}>
            <Pencil size={14} aria-hidden="true" />
          </Button>
          <Button variant="quiet" type="button" aria-label={`Edit address of ${label}`}
            title="Edit the address this bookmark points at" onClick={() => edits.begin_bookmark_edit(bookmark, 'url')}>
            <ChevronRight size={14} aria-hidden="true" />
          </Button>
        </>
      )}
      <Button variant="quiet" type="button" className="store-row-remove" aria-label={`Remove bookmark: ${label}`}
        onClick={() => void list.remove(bookmark.id).catch(log_failure('remove_bookmark failed:'))}>
        <Trash2 size={14} aria-hidden="true" />
      </Button>
    </li>
  );
}
