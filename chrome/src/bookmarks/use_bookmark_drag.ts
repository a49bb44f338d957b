import { useEffect, useRef, useState, type DragEvent } from 'react';
import { log_failure } from '../bridge/log_failure';
import type { BookmarkFolder } from '../bridge/native_types';
import { take_drop, watch_drag_end } from '../components/engine_drag';
import { bookmark_drop_slot, drop_index } from './bookmarks_page_rules';
import type { BookmarkList } from './use_bookmark_edits';

/**
 * A bookmark dragged within the list (to a slot between rows) or onto a folder. `folder_rows` and
 * `creating` say how many rows above the bookmarks are not bookmarks.
 *
 * The whole page takes the drop while the list is shown, at the slot level with the pointer: let go
 * above the first row, the bookmark goes first; below the last, last.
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
  // The engine may end the drag without a dragend; the watch ends it then.
  const stop_watch = useRef<(() => void) | null>(null);
  const end_drag = () => {
    stop_watch.current?.();
    stop_watch.current = null;
    set_dragged(null);
    set_slot(null);
  };
  useEffect(() => () => stop_watch.current?.(), []);
  const taking = () => dragged !== null && !searching && list_ref.current !== null;
  const on_page_drag = (event: DragEvent<HTMLElement>) => {
    if (!taking()) return;
    take_drop(event);
    set_slot(slot_at(event.clientY));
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
      stop_watch.current?.();
      stop_watch.current = watch_drag_end(end_drag);
    },
    end_drag,
    /** The drop handlers of the page around the list. */
    page_drop: {
      onDragEnter: on_page_drag,
      onDragOver: on_page_drag,
      onDragLeave: (event: DragEvent<HTMLElement>) => {
        const next = event.relatedTarget as Node | null;
        if (next && event.currentTarget.contains(next)) return;
        set_slot(null);
      },
      onDrop: (event: DragEvent<HTMLElement>) => {
        if (dragged === null) return;
        event.preventDefault();
        const taken = taking();
        const at = slot ?? slot_at(event.clientY);
        const id = dragged;
        end_drag();
        if (!taken) return;
        list.reorder(id, drop_index(at, folder_rows, creating)).catch(log_failure('reorder_bookmark failed:'));
      },
    },
    on_folder_drag_over: (event: DragEvent<HTMLButtonElement>) => {
      if (dragged === null) return;
      take_drop(event);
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
