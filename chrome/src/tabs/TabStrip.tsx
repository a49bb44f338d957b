import { useEffect, useRef, useState, type DragEvent } from 'react';
import { FilePlusCorner } from 'lucide-react';
import {
  activate_tab,
  begin_tab_drag,
  close_tab,
  drop_tab_into_window,
  end_tab_drag,
  move_tab,
  pending_tab_drag,
  set_tab_muted,
  show_tab_menu,
} from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { TabView } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { take_drop, watch_drag_end } from '../components/engine_drag';
import { drop_index_at } from './drop_index';
import { Tab } from './Tab';
import type { TabDragState } from './use_tab_drag';

export interface TabStripProps {
  tabs: readonly TabView[];
  active_id: string | null;
  window_label: string;
  drag: TabDragState;
  update_drag(change: Partial<TabDragState>): void;
  on_new_tab(): void;
}

const send_end_tab_drag = () => end_tab_drag().catch(log_failure('end_tab_drag failed:'));

/**
 * How long the end of a drag that another window took waits before it is sent. That window's page
 * hears of the drop in its own time, and its drop call finds the drag only while it is recorded.
 */
export const TAKEN_DRAG_END_DELAY_MS = 1500;

/**
 * The window's tabs as the native side last sent them. Clicking, closing, muting and reordering
 * send commands; the strip redraws from the next "tabs-changed". A tab dragged to another window's
 * strip moves there through the native drag record (begin_tab_drag, pending_tab_drag,
 * drop_tab_into_window, end_tab_drag).
 *
 * The strip takes drops over the whole free part of the tab bar beside it, the new-tab button and the
 * empty space after it included: let go there, a tab goes to the end of the strip.
 */
export function TabStrip({ tabs, active_id, window_label, drag, update_drag, on_new_tab }: TabStripProps) {
  const strip = useRef<HTMLDivElement>(null);
  const zone = useRef<HTMLDivElement>(null);
  // Whether a drag is over the strip now: an answer to pending_tab_drag that arrives after the drag
  // has left or dropped must not bring the outline back.
  const drag_over = useRef(false);
  // Raised by every drag this strip starts: a delayed drag end never ends a later drag.
  const drag_count = useRef(0);
  // A drag the engine calls off ends with no dragend: the watch forgets the dragged tab then.
  const stop_watch = useRef<(() => void) | null>(null);
  const stop_watching = () => {
    stop_watch.current?.();
    stop_watch.current = null;
  };
  useEffect(() => stop_watching, []);
  // The tabs' titles are held back from a drag's start until the pointer moves over the strip after
  // it: the engine takes its tip from the tab under the pointer as the drop left it, before the strip
  // is drawn in its new order, and would name the tab that was there.
  const [titles_held, set_titles_held] = useState(false);
  const on_pointer_move = () => {
    if (titles_held && drag.dragged === null) set_titles_held(false);
  };

  // Takes the drop where the pointer is, on dragenter and dragover alike, and marks its place.
  const take_drop_at_pointer = (event: DragEvent) => {
    take_drop(event);
    const index = drop_index_at(strip.current, event.clientX);
    if (index !== drag.drop_index) update_drag({ drop_index: index });
  };

  const on_drag_enter = (event: DragEvent) => {
    take_drop_at_pointer(event);
    drag_over.current = true;
    pending_tab_drag().then((pending) => {
      if (!drag_over.current) return;
      if (!pending || pending.sourceWindow === window_label) update_drag({ incoming: null });
      else update_drag({ incoming: pending });
    }, log_failure('pending_tab_drag failed:'));
  };

  // The outline of another window's drag goes with the drag: it is only shown while that drag is over
  // the strip, since this window never learns how a drag that left it ends.
  const on_drag_leave = (event: DragEvent) => {
    const to = event.relatedTarget;
    if (to instanceof Node && zone.current?.contains(to)) return;
    drag_over.current = false;
    update_drag({ drop_index: null, incoming: null });
  };

  const on_drop = (event: DragEvent) => {
    event.preventDefault();
    drag_over.current = false;
    const index = drag.drop_index ?? drop_index_at(strip.current, event.clientX);
    // A tab let go on the desktop leaves for a window of its own and its drag never ends here: a
    // dragged tab that has left the strip is no drag of this window's.
    if (drag.dragged !== null && tabs.some((tab) => tab.id === drag.dragged)) {
      const moved = drag.dragged;
      update_drag({ dragged: null, drop_index: null, incoming: null });
      move_tab(moved, index).catch(log_failure('move_tab failed:'));
      send_end_tab_drag();
      return;
    }
    update_drag({ drop_index: null, incoming: null });
    drop_tab_into_window(index).catch(log_failure('tab move refused:')).finally(send_end_tab_drag);
  };

  // A drag that another window took ends a moment later, so that window's drop still finds it.
  const on_drag_end = (event: DragEvent) => {
    stop_watching();
    const taken_elsewhere = drag.dragged !== null && event.dataTransfer.dropEffect !== 'none';
    update_drag({ dragged: null, drop_index: null, incoming: null });
    if (!taken_elsewhere) {
      send_end_tab_drag();
      return;
    }
    const ending = drag_count.current;
    window.setTimeout(() => {
      if (drag_count.current === ending) send_end_tab_drag();
    }, TAKEN_DRAG_END_DELAY_MS);
  };

  const drop_marker = (position: number): 'before' | 'after' | null => {
    if (drag.drop_index === null) return null;
    if (drag.drop_index === position) return 'before';
    if (drag.drop_index === tabs.length && position === tabs.length - 1) return 'after';
    return null;
  };

  return (
    <div ref={zone} className="tab-drop-zone"
      onDragEnter={on_drag_enter} onDragOver={take_drop_at_pointer} onDragLeave={on_drag_leave} onDrop={on_drop}
      onPointerMove={on_pointer_move}>
      <div ref={strip} role="tablist" aria-label="Browser tabs"
        className={class_names(
          'tabs',
          drag.drop_index !== null && 'is-dropping',
          drag.incoming && (drag.incoming.acceptable ? 'has-incoming' : 'has-refused'),
        )}>
        {tabs.map((tab, position) => (
          <Tab key={tab.id} tab={tab} active={tab.id === active_id} dragging={drag.dragged === tab.id}
            titled={!titles_held}
            drop_marker={drop_marker(position)}
            on_activate={() => activate_tab(tab.id).catch(log_failure('activate_tab failed:'))}
            on_close={() => close_tab(tab.id).catch(log_failure('close_tab failed:'))}
            on_toggle_mute={() => set_tab_muted(tab.id, !tab.muted).catch(log_failure('set_tab_muted failed:'))}
            on_menu={() => show_tab_menu(tab.id).catch(log_failure('show_tab_menu failed:'))}
            on_drag_start={(event) => {
              drag_count.current += 1;
              set_titles_held(true);
              update_drag({ dragged: tab.id });
              event.dataTransfer.setData('text/plain', tab.id);
              event.dataTransfer.effectAllowed = 'move';
              begin_tab_drag(tab.id).catch(log_failure('begin_tab_drag failed:'));
              stop_watching();
              stop_watch.current = watch_drag_end(() => {
                stop_watch.current = null;
                update_drag({ dragged: null, drop_index: null, incoming: null });
              });
            }}
            on_drag_end={on_drag_end} />
        ))}
      </div>
      <button type="button" className="strip-button" aria-label="New tab" title="New tab" onClick={on_new_tab}>
        <FilePlusCorner size={15} aria-hidden="true" />
      </button>
      {/* Free space of the tab bar: it moves the window, and takes a dropped tab as the strip's end. */}
      <div className="tabbar-drag" />
    </div>
  );
}
