import { observeElementRect, useVirtualizer } from '@tanstack/react-virtual';
import { useLayoutEffect, useState, type RefObject } from 'react';

/** A row's height before it is measured: a bookmark row with its two lines of text. */
const ROW_HEIGHT_GUESS = 53;
/** Rows drawn beyond each edge of the view, so a short scroll shows rows already laid out. */
const ROWS_BEYOND_VIEW = 10;

export interface RowsInView {
  /** The slots (places in the whole list) of the rows to draw, in order. */
  slots: number[];
  /** Padding before and after the drawn rows that stands in for the rows not drawn. */
  space_before: number;
  space_after: number;
  /** Each drawn row's ref: it measures the row's real height. The row carries `data-index` = its slot. */
  measure: (element: Element | null) => void;
}

/**
 * Which of a list's `count` rows are in view of the internal page's scrolling frame (`.ip-page`), so
 * that a list of 300,000 bookmarks draws a few dozen rows. `key_of` names the row at a slot, so a
 * measured height stays with its row when rows come and go above it.
 */
export function use_rows_in_view(list: RefObject<HTMLElement | null>, count: number, key_of: (slot: number) => string): RowsInView {
  const [list_top, set_list_top] = useState(0);
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => list.current?.closest<HTMLElement>('.ip-page') ?? null,
    estimateSize: () => ROW_HEIGHT_GUESS,
    overscan: ROWS_BEYOND_VIEW,
    scrollMargin: list_top,
    getItemKey: key_of,
    // A row or frame not laid out yet (no height) keeps the guess or is taken as tall as the window,
    // so rows draw at once and an unlaid row never counts as taking no room.
    measureElement: (element) => {
      const height = element.getBoundingClientRect().height;
      return height > 0 ? height : ROW_HEIGHT_GUESS;
    },
    observeElementRect: (instance, report) =>
      observeElementRect(instance, (rect) => report(rect.height > 0 ? rect : { width: rect.width, height: window.innerHeight })),
  });
  // Where the list starts inside the scrolling frame moves with the notice and the found browsers above it.
  useLayoutEffect(() => {
    const element = list.current;
    const frame = element?.closest<HTMLElement>('.ip-page');
    if (!element || !frame) return;
    const top = element.getBoundingClientRect().top - frame.getBoundingClientRect().top + frame.scrollTop;
    if (Math.abs(top - list_top) >= 1) set_list_top(top);
  });
  const items = virtualizer.getVirtualItems();
  const total = virtualizer.getTotalSize();
  const first = items[0];
  const last = items[items.length - 1];
  return {
    slots: items.map((item) => item.index),
    space_before: first ? first.start - list_top : 0,
    space_after: last ? Math.max(0, total - (last.end - list_top)) : 0,
    measure: virtualizer.measureElement,
  };
}
