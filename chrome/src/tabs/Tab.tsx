import type { CSSProperties, DragEvent, MouseEvent } from 'react';
import { Earth, TriangleAlert, Volume2, VolumeX, X } from 'lucide-react';
import type { TabView } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { registry_entry } from '../routes/page_registry';
import { FaviconImage } from './FaviconImage';
import { group_color_value } from './group_colors';

export interface TabProps {
  tab: TabView;
  active: boolean;
  dragging: boolean;
  /** Whether the tab shows its whole title as a tip on hover. */
  titled: boolean;
  drop_marker: 'before' | 'after' | null;
  on_activate(): void;
  on_close(): void;
  on_toggle_mute(): void;
  on_menu(): void;
  on_drag_start(event: DragEvent<HTMLDivElement>): void;
  on_drag_end(event: DragEvent<HTMLDivElement>): void;
}

/** The whole title, which the strip may cut short; a named group's tabs say their group first. */
export function tab_tooltip(tab: TabView): string | undefined {
  if (tab.group_id && tab.group_name) return `${tab.group_name}: ${tab.title}`;
  return tab.title || undefined;
}

function TabIcon({ tab }: { tab: TabView }) {
  if (tab.target.kind === 'failed') {
    return <TriangleAlert className="tab-favicon tab-failed-icon" size={14} aria-hidden="true" />;
  }
  const entry = tab.target.kind === 'internal' ? registry_entry(tab.target.route) : null;
  const fallback = entry ? (
    <entry.icon className="tab-favicon tab-favicon-route" size={14} aria-hidden="true" />
  ) : (
    <Earth className="tab-favicon" size={14} aria-hidden="true" />
  );
  return <FaviconImage favicon={tab.favicon} fallback={fallback} size={13} />;
}

/** One tab of the strip, drawn from the native side's record; every change goes back as a command. */
export function Tab({ tab, active, dragging, titled, drop_marker, ...on }: TabProps) {
  const grouped = Boolean(tab.group_id);
  const color = grouped ? group_color_value(tab.group_color) : null;
  const style = color ? ({ '--tab-group-color': color } as CSSProperties) : undefined;

  const on_mouse_down = (event: MouseEvent) => {
    if (event.button === 1) event.preventDefault(); // no autoscroll on a middle press
  };
  const on_aux_click = (event: MouseEvent) => {
    if (event.button !== 1) return;
    event.preventDefault();
    on.on_close();
  };
  const on_context_menu = (event: MouseEvent) => {
    event.preventDefault();
    on.on_menu();
  };
  const stop = (run: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    run();
  };

  return (
    <div role="tab" aria-selected={active} aria-busy={tab.loading || undefined} tabIndex={active ? 0 : -1}
      data-tab-id={tab.id} draggable title={titled ? tab_tooltip(tab) : undefined} style={style}
      className={class_names(
        'tab',
        active && 'tab-active',
        grouped && 'tab-grouped',
        grouped && `tab-group-${tab.group_id}`,
        tab.loading && 'tab-loading',
        tab.pinned && 'tab-pinned',
        tab.target.kind === 'failed' && 'tab-failed',
        dragging && 'is-dragging',
        drop_marker === 'before' && 'is-drop-target',
        drop_marker === 'after' && 'is-drop-after',
      )}
      onClick={on.on_activate} onMouseDown={on_mouse_down} onAuxClick={on_aux_click} onContextMenu={on_context_menu}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          on.on_activate();
        }
      }}
      onDragStart={on.on_drag_start} onDragEnd={on.on_drag_end}>
      <TabIcon tab={tab} />
      {tab.audio ? (
        <button type="button" className="tab-audio" aria-label={tab.muted ? 'Unmute tab' : 'Mute tab'}
          title={tab.muted ? 'Unmute tab' : 'Mute tab'} onClick={stop(on.on_toggle_mute)}>
          {tab.muted ? <VolumeX size={12} aria-hidden="true" /> : <Volume2 size={12} aria-hidden="true" />}
        </button>
      ) : null}
      <span className="tab-title">{tab.loading ? 'Loading…' : tab.title}</span>
      {grouped && tab.group_collapsed ? <span className="tab-group-collapsed-dot" aria-hidden="true" /> : null}
      <button type="button" className="tab-close" aria-label="Close tab" title="Close tab" onClick={stop(on.on_close)}>
        <X size={13} aria-hidden="true" />
      </button>
    </div>
  );
}
