import { Bookmark as BookmarkIcon, ChevronRight, Download, FolderPlus, Upload, X } from 'lucide-react';
import { useCallback, useMemo, useState } from 'react';
import type { BookmarkFolder } from '../bridge/native_types';
import { Badge } from '../components/Badge';
import { Button } from '../components/Button';
import { class_names } from '../components/class_names';
import { Surface } from '../components/Surface';
import { use_bookmark_list } from '../page_data/use_bookmark_list';
import { EmptyState } from '../routes/EmptyState';
import { PageFrame } from '../routes/PageFrame';
import type { PageProps } from '../routes/page_props';
import { existing_folder, folder_counts, folder_trail } from './bookmark_tree';
import { cut_text, LABEL_MAX_CHARS } from './bookmark_text';
import { bookmark_rows, folder_rows, search_hint } from './bookmarks_page_rules';
import { BookmarkFolderRow, BookmarkRow, NewFolderRow } from './BookmarkRows';
import { use_rows_in_view } from './use_rows_in_view';
import { BringBookmarks } from './BringBookmarks';
import { use_bookmark_drag } from './use_bookmark_drag';
import { use_bookmark_edits } from './use_bookmark_edits';
import { use_bookmark_imports } from './use_bookmark_imports';
import { use_new_folder } from './use_new_folder';

export function BookmarksPage({ navigate }: PageProps) {
  const list = use_bookmark_list();
  const { folders } = list;
  const bookmarks = list.items;
  const [chosen_folder, set_chosen_folder] = useState<number | null>(null);
  const [search, set_search] = useState('');

  const current = existing_folder(folders, chosen_folder);
  const searching = search.trim() !== '';
  // Worked out again only when the lists, the folder or the search change, not on every edit's key.
  const rows = useMemo(() => bookmark_rows(bookmarks, current, search), [bookmarks, current, search]);
  const shown_folders = useMemo(() => folder_rows(folders, current, search), [folders, current, search]);
  const trail = useMemo(() => folder_trail(folders, current), [folders, current]);
  const counts = useMemo(() => folder_counts(bookmarks), [bookmarks]);
  const folder_names = useMemo(() => new Map(folders.map((folder) => [folder.id, folder.name])), [folders]);

  const edits = use_bookmark_edits(list);
  const new_folder = use_new_folder(list, current);
  const drag = use_bookmark_drag(list, shown_folders.length, new_folder.creating, searching);
  const bookmarks_from = shown_folders.length + (new_folder.creating ? 1 : 0);
  const key_of = useCallback(
    (slot: number) =>
      slot < shown_folders.length ? `f${shown_folders[slot]!.id}` : slot < bookmarks_from ? 'new' : `b${rows[slot - bookmarks_from]!.id}`,
    [shown_folders, bookmarks_from, rows],
  );
  const in_view = use_rows_in_view(drag.list_ref, bookmarks_from + rows.length, key_of);
  const imports = use_bookmark_imports(list);

  const open_folder = (id: number | null) => {
    set_chosen_folder(id);
    edits.stop_editing();
  };

  const show_trail = !searching && (trail.length > 0 || new_folder.creating);
  const nothing_to_list = rows.length === 0 && shown_folders.length === 0 && !new_folder.creating;

  return (
    <PageFrame icon={BookmarkIcon} title="Bookmarks" description="Pages you have saved, and the folders you keep them in."
      drop={drag.page_drop}>
      {list.loading && bookmarks.length === 0 ? <p className="ip-section-hint">Loading…</p> : null}
      {list.error !== null ? <p className="ip-section-hint">{`Could not read bookmarks: ${list.error}`}</p> : null}
      <div className="bm-toolbar">
        <input className="zv-input bm-search" type="search" spellCheck={false} aria-label="Search bookmarks"
          placeholder={searching ? 'Searching every folder…' : 'Search bookmarks…'} value={search}
          onChange={(event) => set_search(event.target.value)} />
        <Button variant="quiet" type="button" onClick={new_folder.begin}>
          <FolderPlus size={14} aria-hidden="true" /> New folder
        </Button>
        <Button variant="quiet" type="button" onClick={imports.import_file}>
          <Upload size={14} aria-hidden="true" /> Import from file
        </Button>
        <Button variant="quiet" type="button" onClick={imports.export_file} disabled={bookmarks.length === 0}>
          <Download size={14} aria-hidden="true" /> Export
        </Button>
      </div>
      {imports.notice !== null ? (
        <p className="bm-notice" role="status">
          <span>{imports.notice}</span>
          <button type="button" className="bm-notice-close" aria-label="Dismiss" onClick={imports.dismiss_notice}>
            <X size={13} aria-hidden="true" />
          </button>
        </p>
      ) : null}
      <BringBookmarks imports={imports} />
      {show_trail ? <FolderTrail trail={trail} open_folder={open_folder} /> : null}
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
          {/* Only the rows in view are drawn; the list's padding stands in for the others. */}
          <ul ref={drag.list_ref} className={class_names('store-list', drag.dragged !== null && 'is-dropping')}
            style={{ paddingTop: in_view.space_before, paddingBottom: in_view.space_after }}>
            {in_view.slots.map((slot) => {
              if (slot < shown_folders.length) {
                const folder = shown_folders[slot]!;
                return (
                  <BookmarkFolderRow key={`f${folder.id}`} slot={slot} measure={in_view.measure} folder={folder}
                    count={counts.get(folder.id) ?? 0} list={list} edits={edits} drag={drag} open_folder={open_folder} />
                );
              }
              if (slot < bookmarks_from) return <NewFolderRow key="new" slot={slot} measure={in_view.measure} new_folder={new_folder} />;
              const bookmark = rows[slot - bookmarks_from]!;
              return (
                <BookmarkRow key={`b${bookmark.id}`} bookmark={bookmark} slot={slot} measure={in_view.measure}
                  where={searching ? folder_name(folder_names, bookmark.folder) : null}
                  list={list} edits={edits} drag={drag} navigate={navigate} />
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

/** The path from the top level to the folder shown; each step opens its folder. */
function FolderTrail({ trail, open_folder }: { trail: BookmarkFolder[]; open_folder: (id: number | null) => void }) {
  return (
    <nav className="bm-trail" aria-label="Folder path">
      <button type="button" className="bm-crumb" onClick={() => open_folder(null)}>All bookmarks</button>
      {trail.map((folder) => (
        <span key={folder.id} className="bm-crumb-group">
          <ChevronRight size={12} aria-hidden="true" />
          <button type="button" className="bm-crumb" onClick={() => open_folder(folder.id)}>{cut_text(folder.name, LABEL_MAX_CHARS)}</button>
        </span>
      ))}
    </nav>
  );
}

/** Where a search result lives: its folder's name, or the top level. */
function folder_name(names: Map<number, string>, id: number | null): string {
  return id !== null && names.has(id) ? cut_text(names.get(id) as string, LABEL_MAX_CHARS) : 'Top level';
}
