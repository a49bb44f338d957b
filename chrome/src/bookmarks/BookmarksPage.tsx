import {
  Bookmark as BookmarkIcon,
  ChevronRight,
  Download,
  Folder,
  FolderPlus,
  Pencil,
  Search,
  Trash2,
  Upload,
  X,
} from 'lucide-react';
import { useRef, useState, type DragEvent, type KeyboardEvent } from 'react';
import * as bridge from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { Bookmark, BookmarkFolder, FoundBookmarksFile } from '../bridge/native_types';
import { Badge } from '../components/Badge';
import { Button } from '../components/Button';
import { class_names } from '../components/class_names';
import { Surface } from '../components/Surface';
import { format_when } from '../page_data/format_when';
import { failure_text } from '../page_data/use_command_list';
import { use_bookmark_list } from '../page_data/use_bookmark_list';
import { EmptyState } from '../routes/EmptyState';
import { PageFrame } from '../routes/PageFrame';
import type { PageProps } from '../routes/page_props';
import { FaviconImage } from '../tabs/FaviconImage';
import { existing_folder, folder_counts, folder_trail } from './bookmark_tree';
import {
  bookmark_drop_slot,
  bookmark_rows,
  browser_import_notice,
  drop_index,
  export_notice,
  folder_rows,
  import_notice,
  page_word,
  search_hint,
} from './bookmarks_page_rules';

type BookmarkField = 'title' | 'url';
interface BookmarkEdit {
  id: number;
  field: BookmarkField;
  text: string;
}
interface FolderEdit {
  id: number;
  text: string;
}

/** Runs `commit` on Enter and on leaving the input, `cancel` on Escape; an input commits at most once. */
function use_edit_keys(commit: () => void, cancel: () => void) {
  const done = useRef(false);
  const finish = (action: () => void) => {
    if (done.current) return;
    done.current = true;
    action();
  };
  return {
    start: () => {
      done.current = false;
    },
    onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        finish(commit);
      } else if (event.key === 'Escape') {
        event.preventDefault();
        finish(cancel);
      }
    },
    onBlur: () => finish(commit),
  };
}

export function BookmarksPage({ navigate }: PageProps) {
  const list = use_bookmark_list();
  const { folders } = list;
  const bookmarks = list.items;
  const [chosen_folder, set_chosen_folder] = useState<number | null>(null);
  const [bookmark_edit, set_bookmark_edit] = useState<BookmarkEdit | null>(null);
  const [folder_edit, set_folder_edit] = useState<FolderEdit | null>(null);
  const [creating, set_creating] = useState(false);
  const [new_name, set_new_name] = useState('');
  const [search, set_search] = useState('');
  const [notice, set_notice] = useState<string | null>(null);
  const [found, set_found] = useState<FoundBookmarksFile[] | null>(null);
  const [looking, set_looking] = useState(false);
  const [dragged, set_dragged] = useState<number | null>(null);
  const [slot, set_slot] = useState<number | null>(null);
  const list_ref = useRef<HTMLUListElement>(null);

  const current = existing_folder(folders, chosen_folder);
  const searching = search.trim() !== '';
  const rows = bookmark_rows(bookmarks, current, search);
  const shown_folders = folder_rows(folders, current, search);
  const trail = folder_trail(folders, current);
  const counts = folder_counts(bookmarks);
  const folder_names = new Map(folders.map((folder) => [folder.id, folder.name]));
  const lead_rows = shown_folders.length + (creating ? 1 : 0);

  const open_folder = (id: number | null) => {
    set_chosen_folder(id);
    set_bookmark_edit(null);
    set_folder_edit(null);
  };

  // --- editing -----------------------------------------------------------------------------------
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

  const commit_new_folder = () => {
    set_creating(false);
    const name = new_name.trim();
    set_new_name('');
    if (name === '') return;
    list.createFolder(name, current).catch(log_failure('create_bookmark_folder failed:'));
  };
  const new_folder_keys = use_edit_keys(commit_new_folder, () => {
    set_creating(false);
    set_new_name('');
  });

  const begin_bookmark_edit = (bookmark: Bookmark, field: BookmarkField) => {
    bookmark_keys.start();
    set_bookmark_edit({ id: bookmark.id, field, text: field === 'title' ? bookmark.title : bookmark.url });
  };
  const begin_folder_edit = (folder: BookmarkFolder) => {
    folder_keys.start();
    set_folder_edit({ id: folder.id, text: folder.name });
  };
  const begin_new_folder = () => {
    new_folder_keys.start();
    set_new_name('');
    set_creating(true);
  };

  // --- dragging ----------------------------------------------------------------------------------
  const slot_at = (pointer_y: number) => {
    const rows_now = list_ref.current ? Array.from(list_ref.current.children) : [];
    return bookmark_drop_slot(
      rows_now.map((row) => {
        const box = row.getBoundingClientRect();
        return { top: box.top, height: box.height };
      }),
      pointer_y,
    );
  };
  const end_drag = () => {
    set_dragged(null);
    set_slot(null);
  };
  const on_list_drag_over = (event: DragEvent<HTMLUListElement>) => {
    if (dragged === null) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    set_slot(slot_at(event.clientY));
  };
  const on_list_drag_leave = (event: DragEvent<HTMLUListElement>) => {
    const next = event.relatedTarget as Node | null;
    if (next && list_ref.current?.contains(next)) return;
    set_slot(null);
  };
  const on_list_drop = (event: DragEvent<HTMLUListElement>) => {
    if (dragged === null) return;
    event.preventDefault();
    const at = slot ?? slot_at(event.clientY);
    const id = dragged;
    end_drag();
    list.reorder(id, drop_index(at, shown_folders.length, creating)).catch(log_failure('reorder_bookmark failed:'));
  };
  const on_folder_drop = (event: DragEvent<HTMLButtonElement>, folder: BookmarkFolder) => {
    if (dragged === null) return;
    event.preventDefault();
    event.stopPropagation();
    const id = dragged;
    end_drag();
    list.move(id, folder.id).catch(log_failure('move_bookmark failed:'));
  };

  // --- files and other browsers -------------------------------------------------------------------
  const import_file = () => {
    list.importFile().then(
      (answer) => {
        const text = import_notice(answer);
        if (text !== null) set_notice(text);
      },
      (failure) => set_notice(`Could not import: ${failure_text(failure)}`),
    );
  };
  const export_file = () => {
    list.exportFile().then(
      (answer) => {
        const text = export_notice(answer);
        if (text !== null) set_notice(text);
      },
      (failure) => set_notice(`Could not export: ${failure_text(failure)}`),
    );
  };
  const look_for_browsers = async () => {
    set_notice(null);
    set_looking(true);
    try {
      const answer = await bridge.find_browser_bookmarks();
      const files = Array.isArray(answer) ? answer : [];
      set_found(files);
      if (files.length === 0) {
        set_notice('No Chromium-based bookmarks found on this machine. You can still choose a file to import.');
      }
    } catch (failure) {
      set_notice(`Could not search for bookmarks: ${failure_text(failure)}`);
    } finally {
      set_looking(false);
    }
  };
  const import_found = async (file: FoundBookmarksFile) => {
    try {
      const added = await bridge.import_found_bookmarks(file.path);
      set_notice(browser_import_notice(file.browser, added));
      await list.reload();
      const answer = await bridge.find_browser_bookmarks();
      set_found(Array.isArray(answer) ? answer : []);
    } catch (failure) {
      set_notice(`Could not import from ${file.browser}: ${failure_text(failure)}`);
    }
  };

  // --- drawing -----------------------------------------------------------------------------------
  const label_of = (bookmark: Bookmark) => bookmark.title || bookmark.url;
  const show_trail = !searching && (trail.length > 0 || creating);
  const nothing_to_list = rows.length === 0 && shown_folders.length === 0 && !creating;

  return (
    <PageFrame icon={BookmarkIcon} title="Bookmarks" description="Pages you have saved, and the folders you keep them in.">
      {list.loading && bookmarks.length === 0 ? <p className="ip-section-hint">Loading…</p> : null}
      {list.error !== null ? <p className="ip-section-hint">{`Could not read bookmarks: ${list.error}`}</p> : null}
      <div className="bm-toolbar">
        <input className="zv-input bm-search" type="search" spellCheck={false} aria-label="Search bookmarks"
          placeholder={searching ? 'Searching every folder…' : 'Search bookmarks…'} value={search}
          onChange={(event) => set_search(event.target.value)} />
        <Button variant="quiet" type="button" onClick={begin_new_folder}>
          <FolderPlus size={14} aria-hidden="true" /> New folder
        </Button>
        <Button variant="quiet" type="button" onClick={import_file}>
          <Upload size={14} aria-hidden="true" /> Import from file
        </Button>
        <Button variant="quiet" type="button" onClick={export_file} disabled={bookmarks.length === 0}>
          <Download size={14} aria-hidden="true" /> Export
        </Button>
      </div>
      {notice !== null ? (
        <p className="bm-notice" role="status">
          <span>{notice}</span>
          <button type="button" className="bm-notice-close" aria-label="Dismiss" onClick={() => set_notice(null)}>
            <X size={13} aria-hidden="true" />
          </button>
        </p>
      ) : null}
      <Surface className="ip-card quorvane-texture bm-bring">
        <div className="bm-bring-head">
          <div className="ip-row-copy">
            <span className="ip-row-label">
              <Upload size={14} className="ip-row-icon" aria-hidden="true" /> Bring bookmarks from another browser
            </span>
            <span className="ip-row-hint">
              {'Looks for Chrome, Edge, Brave, Vivaldi, Chromium and Opera profiles already on this computer. '}
              <em>Nothing is read or copied until you choose one</em>
              {' - the search only lists what is there and counts what each one holds. Firefox stores its bookmarks in a database this does not read; use “Import from file” with an exported '}
              <code>bookmarks.html</code>
              {' instead.'}
            </span>
          </div>
          <div className="ip-row-actions">
            <Button variant="quiet" type="button" disabled={looking} onClick={() => void look_for_browsers()}>
              <Search size={14} aria-hidden="true" />
              {looking ? ' Looking…' : found === null ? ' Look for browsers' : ' Look again'}
            </Button>
          </div>
        </div>
        {found !== null && found.length > 0 ? (
          <ul className="store-list bm-found">
            {found.map((file) => (
              <li key={file.path} className="store-row">
                <span className="store-row-main">
                  <span className="store-row-title">
                    {file.browser} <span className="bm-found-profile">{file.profile}</span>
                  </span>
                  <span className="store-row-url">{`${file.count}${file.count === 1 ? ' bookmark' : ' bookmarks'}`}</span>
                </span>
                <Button variant="quiet" type="button" onClick={() => void import_found(file)}>Import</Button>
              </li>
            ))}
          </ul>
        ) : null}
      </Surface>
      {show_trail ? (
        <nav className="bm-trail" aria-label="Folder path">
          <button type="button" className="bm-crumb" onClick={() => open_folder(null)}>All bookmarks</button>
          {trail.map((folder) => (
            <span key={folder.id} className="bm-crumb-group">
              <ChevronRight size={12} aria-hidden="true" />
              <button type="button" className="bm-crumb" onClick={() => open_folder(folder.id)}>{folder.name}</button>
            </span>
          ))}
        </nav>
      ) : null}
      {searching ? <p className="ip-section-hint bm-search-hint">{search_hint(search, rows.length)}</p> : null}
      {!list.loading && list.error === null && nothing_to_list ? (
        current === null ? (
          <EmptyState icon={BookmarkIcon} title="No bookmarks yet"
            description="Save a page with the star in the toolbar. Bookmarks are stored on disk, so they survive a relaunch." />
        ) : (
          <EmptyState icon={BookmarkIcon} title="This folder is empty"
            description="Drag a bookmark here, or use the star in the toolbar while browsing." />
        )
      ) : null}
      {!nothing_to_list ? (
        <Surface className="ip-card quorvane-texture">
          <ul ref={list_ref} className={class_names('store-list', dragged !== null && 'is-dropping')}
            onDragOver={on_list_drag_over} onDragLeave={on_list_drag_leave} onDrop={on_list_drop}>
            {shown_folders.map((folder) => (
              <li key={`f${folder.id}`} className="store-row bm-folder-row">
                {folder_edit?.id === folder.id ? (
                  <input className="zv-input bm-edit" aria-label="Folder name" autoFocus value={folder_edit.text}
                    onChange={(event) => set_folder_edit({ id: folder.id, text: event.target.value })}
                    onKeyDown={folder_keys.onKeyDown} onBlur={folder_keys.onBlur} />
                ) : (
                  <button type="button" className="store-row-main" onClick={() => open_folder(folder.id)}
                    onDragOver={(event) => {
                      if (dragged === null) return;
                      event.preventDefault();
                      event.dataTransfer.dropEffect = 'move';
                    }}
                    onDrop={(event) => on_folder_drop(event, folder)}>
                    <span className="store-row-title">
                      <Folder size={14} aria-hidden="true" /> {folder.name}
                    </span>
                    <span className="store-row-url">{`${counts.get(folder.id) ?? 0}${page_word(counts.get(folder.id) ?? 0)}`}</span>
                  </button>
                )}
                <Button variant="quiet" type="button" aria-label={`Rename folder ${folder.name}`}
                  onClick={() => begin_folder_edit(folder)}>
                  <Pencil size={14} aria-hidden="true" />
                </Button>
                <Button variant="quiet" type="button" aria-label={`Delete folder ${folder.name}`}
                  title="Deletes the folder. What is inside it moves up a level."
                  onClick={() => void list.deleteFolder(folder.id).catch(log_failure('delete_bookmark_folder failed:'))}>
                  <Trash2 size={14} aria-hidden="true" />
                </Button>
              </li>
            ))}
            {creating ? (
              <li className="store-row bm-folder-row bm-new-folder">
                <input className="zv-input bm-edit" aria-label="New folder name" placeholder="Folder name" autoFocus
                  value={new_name} onChange={(event) => set_new_name(event.target.value)}
                  onKeyDown={new_folder_keys.onKeyDown} onBlur={new_folder_keys.onBlur} />
              </li>
            ) : null}
            {rows.map((bookmark, index) => {
              const editing = bookmark_edit?.id === bookmark.id ? bookmark_edit : null;
              const own_slot = lead_rows + index;
              return (
                <li key={`b${bookmark.id}`} data-bookmark-id={bookmark.id}
                  className={class_names('store-row', dragged === bookmark.id && 'is-dragging',
                    dragged !== null && slot === own_slot && 'is-drop-target')}
                  draggable={editing === null}
                  onDragStart={(event) => {
                    event.dataTransfer.setData('text/plain', String(bookmark.id));
                    event.dataTransfer.effectAllowed = 'move';
                    set_dragged(bookmark.id);
                  }}
                  onDragEnd={end_drag}>
                  {editing ? (
                    <input className="zv-input bm-edit" autoFocus value={editing.text}
                      aria-label={editing.field === 'title' ? 'Bookmark name' : 'Bookmark address'}
                      onChange={(event) => set_bookmark_edit({ ...editing, text: event.target.value })}
                      onKeyDown={bookmark_keys.onKeyDown} onBlur={bookmark_keys.onBlur} />
                  ) : (
                    <>
                      <button type="button" className="store-row-main" title={bookmark.url} onClick={() => navigate(bookmark.url)}>
                        <span className="store-row-title">
                          <span className="bm-row-icon">
                            <FaviconImage favicon={null} fallback={<BookmarkIcon size={13} aria-hidden="true" />} />
                          </span>
                          {label_of(bookmark)}
                        </span>
                        <span className="store-row-url">
                          {searching ? (
                            <span className="bm-where">
                              {`${bookmark.folder !== null && folder_names.has(bookmark.folder) ? folder_names.get(bookmark.folder) : 'Top level'} · `}
                            </span>
                          ) : null}
                          {bookmark.url}
                        </span>
                      </button>
                      <span className="store-row-when">{format_when(bookmark.added_at)}</span>
                      <Button variant="quiet" type="button" aria-label={`Rename ${label_of(bookmark)}`}
                        onClick={() => begin_bookmark_edit(bookmark, 'title')}>
                        <Pencil size={14} aria-hidden="true" />
                      </Button>
                      <Button variant="quiet" type="button" aria-label={`Edit address of ${label_of(bookmark)}`}
                        title="Edit the address this bookmark points at" onClick={() => begin_bookmark_edit(bookmark, 'url')}>
                        <ChevronRight size={14} aria-hidden="true" />
                      </Button>
                    </>
                  )}
                  <Button variant="quiet" type="button" className="store-row-remove" aria-label={`Remove bookmark: ${label_of(bookmark)}`}
                    onClick={() => void list.remove(bookmark.id).catch(log_failure('remove_bookmark failed:'))}>
                    <Trash2 size={14} aria-hidden="true" />
                  </Button>
                </li>
              );
            })}
          </ul>
        </Surface>
      ) : null}
      {bookmarks.length > 0 ? (
        <div className="ip-actions">
          <Badge variant="neutral">{`${bookmarks.length} saved`}</Badge>
          {folders.length > 0 ? (
            <Badge variant="neutral">{`${folders.length}${folders.length === 1 ? ' folder' : ' folders'}`}</Badge>
          ) : null}
        </div>
      ) : null}
    </PageFrame>
  );
}
