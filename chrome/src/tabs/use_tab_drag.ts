import { useCallback, useState } from 'react';
import type { PendingTabDrag } from '../bridge/native_types';

/** The tab drag as the shell keeps it for its strip. */
export interface TabDragState {
  /** The id of the tab this window is dragging, from drag start to drag end. */
  dragged: string | null;
  /** The insertion point under the pointer while a drag is over this strip. */
  drop_index: number | null;
  /** Another window's drag that entered this strip. */
  incoming: PendingTabDrag | null;
}

export const NO_DRAG: TabDragState = { dragged: null, drop_index: null, incoming: null };

export function use_tab_drag() {
  const [drag, set_drag] = useState<TabDragState>(NO_DRAG);
  const update = useCallback((change: Partial<TabDragState>) => set_drag((previous) => ({ ...previous, ...change })), []);
  return { drag, update };
}
