// Where a dragged tab would land: the insertion point under the pointer.

/** The part of a tab element's box the drop index reads. */
export interface HorizontalBox {
  left: number;
  width: number;
}

/**
 * The number of tabs whose horizontal midpoint lies left of `x` (the dragged tab counts like any
 * other). Strip A B C D with midpoints 50, 150, 250, 350: x = 260 gives 3, past the end gives 4.
 */
export function drop_index_for(boxes: readonly HorizontalBox[], x: number): number {
  return boxes.filter((box) => box.left + box.width / 2 < x).length;
}

/** `drop_index_for` of the strip element's tab elements; 0 when there is no strip. */
export function drop_index_at(strip: Element | null, x: number): number {
  if (!strip) return 0;
  const tabs = strip.querySelectorAll('[role="tab"]');
  return drop_index_for([...tabs].map((tab) => tab.getBoundingClientRect()), x);
}
