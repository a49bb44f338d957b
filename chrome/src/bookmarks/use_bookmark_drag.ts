import { useRef, useState, type DragEvent } from 'react';
import { log_failure } from '../bridge/log_failure';
import type { BookmarkFolder } from '../bridge/native_types';
import { bookmark_drop_slot, drop_index } from './bookmarks_page_rules';
import type { BookmarkList } from './use_bookmark_edits';

/**
 * A bookmark dragged within the list (to a slot between rows) or onto a folder. `folder_rows` and
 * `creating` say how many rows above the bookmarks are not bookmarks.
 *
 * While `searching`, the rows come from many folders, and a place among them is no place in any one
 * folder: a drop there would land the bookmark somewhere unrelated, so no drag is offered.
 */
export function use_bookmark_drag(list: BookmarkList, folder_rows: number, creating: boolean, searching: boolean) {
  const [dragged, set_dragged] = useState<number | null>(null);
  const [slot, set_slot] = useState<number | null>(null);
  const list_ref = useRef<HTMLUListElement>(null);

  // Only the rows in view are drawn, a run of slots from the first one drawn on.
  const slot_at = (pointer_y: number) => {
    const rows_now = list_ref.current ? Array.from(list_ref.current.querySelectorAll<HTMLElement>(':scope > [data-slot]')) : [];
    const first = rows_now.length > 0 ? Number(rows_now[0]!.dataset.slot) : 0;
    return first + bookmark_drop_slot(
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

  return {
    dragged,
    slot,
    list_ref,
    /** Whether bookmark rows can be dragged now. */
    offered: !searching,
    start: (event: DragEvent<HTMLLIElement>, id: number) => {
      if (searching) return;
      event.dataTransfer.setData('text/plain', String(id));
      event.dataTransfer.effectAllowed = 'move';
      set_dragged(id);
    },
    end_drag,
    on_list_drag_over: (event: DragEvent<HTMLUListElement>) => {
      if (dragged === null || searching) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'move';
      set_slot(slot_at(event.clientY));
    },
    on_list_drag_leave: (event: DragEvent<HTMLUListElement>) => {
      const next = event.relatedTarget as Node | null;
      if (next && list_ref.current?.contains(next)) return;
      set_slot(null);
    },
    on_list_drop: (event: DragEvent<HTMLUListElement>) => {
      if (dragged === null) return;
      event.preventDefault();
      const at = slot ?? slot_at(event.clientY);
      const id = dragged;
      end_drag();
      if (searching) return;
      list.reorder(id, drop_index(at, folder_rows, creating)).catch(log_failure('reorder_bookmark failed:'));
    },
    on_folder_drag_over: (event: DragEvent<HTMLButtonElement>) => {
      if (dragged === null) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'move';
    },
    on_folder_drop: (event: DragEvent<HTMLButtonElement>, folder: BookmarkFolder) => {
      if (dragged === null) return;
      event.preventDefault();
      event.stopPropagation();
      const id = dragged;
      end_drag();
      list.move(id, folder.id).catch(log_failure('move_bookmark failed:'));
    },
  };
}

export type BookmarkDrag = ReturnType<typeof use_bookmark_drag>;
