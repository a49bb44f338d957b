import { useRef, type DragEvent } from 'react';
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
 * The window's tabs as the native side last sent them. Clicking, closing, muting and reordering
 * send commands; the strip redraws from the next "tabs-changed". A tab dragged to another window's
 * strip moves there through the native drag record (begin_tab_drag, pending_tab_drag,
 * drop_tab_into_window, end_tab_drag).
 */
export function TabStrip({ tabs, active_id, window_label, drag, update_drag, on_new_tab }: TabStripProps) {
  const strip = useRef<HTMLDivElement>(null);

  const on_drag_enter = () => {
    pending_tab_drag().then((pending) => {
      if (!pending || pending.sourceWindow === window_label) update_drag({ incoming: null });
      else update_drag({ incoming: pending });
    }, log_failure('pending_tab_drag failed:'));
  };

  const on_drag_over = (event: DragEvent) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    const index = drop_index_at(strip.current, event.clientX);
    if (index !== drag.drop_index) update_drag({ drop_index: index });
  };

  const on_drag_leave = (event: DragEvent) => {
    const to = event.relatedTarget;
    if (to instanceof Node && strip.current?.contains(to)) return;
    update_drag({ drop_index: null });
  };

  const on_drop = (event: DragEvent) => {
    event.preventDefault();
    const index = drag.drop_index ?? drop_index_at(strip.current, event.clientX);
    if (drag.dragged !== null) {
      const moved = drag.dragged;
      update_drag({ dragged: null, drop_index: null });
      move_tab(moved, index).catch(log_failure('move_tab failed:'));
      send_end_tab_drag();
      return;
    }
    update_drag({ drop_index: null });
    drop_tab_into_window(index)
      .then(
        (moved) => {
          if (moved === true) update_drag({ incoming: null });
        },
        log_failure('tab move refused:'),
      )
      .finally(send_end_tab_drag);
  };

  const drop_marker = (position: number): 'before' | 'after' | null => {
    if (drag.drop_index === null) return null;
    if (drag.drop_index === position) return 'before';
    if (drag.drop_index === tabs.length && position === tabs.length - 1) return 'after';
    return null;
  };

  return (
    <>
      <div ref={strip} role="tablist" aria-label="Browser tabs"
        className={class_names(
          'tabs',
          drag.drop_index !== null && 'is-dropping',
          drag.incoming && (drag.incoming.acceptable ? 'has-incoming' : 'has-refused'),
        )}
        onDragEnter={on_drag_enter} onDragOver={on_drag_over} onDragLeave={on_drag_leave} onDrop={on_drop}>
        {tabs.map((tab, position) => (
          <Tab key={tab.id} tab={tab} active={tab.id === active_id} dragging={drag.dragged === tab.id}
            drop_marker={drop_marker(position)}
            on_activate={() => activate_tab(tab.id).catch(log_failure('activate_tab failed:'))}
            on_close={() => close_tab(tab.id).catch(log_failure('close_tab failed:'))}
            on_toggle_mute={() => set_tab_muted(tab.id, !tab.muted).catch(log_failure('set_tab_muted failed:'))}
            on_menu={() => show_tab_menu(tab.id).catch(log_failure('show_tab_menu failed:'))}
            on_drag_start={(event) => {
              update_drag({ dragged: tab.id });
              event.dataTransfer.setData('text/plain', tab.id);
              event.dataTransfer.effectAllowed = 'move';
              begin_tab_drag(tab.id).catch(log_failure('begin_tab_drag failed:'));
            }}
            on_drag_end={() => {
              update_drag({ dragged: null, drop_index: null, incoming: null });
              send_end_tab_drag();
            }} />
        ))}
      </div>
      <button type="button" className="strip-button" aria-label="New tab" title="New tab" onClick={on_new_tab}>
        <FilePlusCorner size={15} aria-hidden="true" />
      </button>
    </>
  );
}
