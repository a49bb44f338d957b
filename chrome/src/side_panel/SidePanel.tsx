import type { MouseEvent } from 'react';
import { X } from 'lucide-react';
import { class_names } from '../components/class_names';
import { Tooltip } from '../components/Tooltip';
import { use_docked_size } from '../layout/use_docked_size';
import type { SidePanelItem, SidePanelSection } from './side_panel_sections';

export const SIDE_PANEL_ID = 'browser-side-panel';

export interface SidePanelProps {
  sections: readonly SidePanelSection[];
  open: boolean;
  on_close(): void;
  /** Called with the panel's width in CSS pixels on every frame while it moves, then once more. */
  on_width(width: number): void;
}

/**
 * The window's menu at the right edge, beside the page. It stays in the document while it closes,
 * so that its width can shrink frame by frame; the content view follows the reported width.
 */
export function SidePanel({ sections, open, on_close, on_width }: SidePanelProps) {
  const { present, closing, ref } = use_docked_size(open, 'width', on_width);
  if (!present) return null;
  return (
    <aside ref={ref} id={SIDE_PANEL_ID} className={class_names('side-panel', closing && 'is-closing')} aria-label="Side panel"
      aria-hidden={closing ? true : undefined} inert={closing} data-no-drag="" onMouseDown={keep_focus}>
      <div className="side-panel-inner quorvane-texture">
        <div className="side-panel-head">
          <span className="side-panel-title">Menu</span>
          <button type="button" className="side-panel-close icon-button" aria-label="Close side panel" onClick={on_close}>
            <X size={15} aria-hidden="true" />
          </button>
        </div>
        <div className="side-panel-body">
          {sections.map((section, index) => (
            <section key={section.title ?? index} className="side-panel-section">
              {section.title ? <div className="side-panel-label">{section.title}</div> : null}
              {section.items.map((item, row) => <Item key={`${row}:${item.label}`} item={item} />)}
            </section>
          ))}
        </div>
      </div>
    </aside>
  );
}

// A press in the panel leaves the focus where it is: taking it from an address edit would close the
// suggestions, which moves the panel up under the pointer between press and release and loses the click.
function keep_focus(event: MouseEvent) {
  event.preventDefault();
}

function ItemIcon({ item }: { item: SidePanelItem }) {
  if (item.avatar) {
    return (
      <span className="side-panel-item-icon">
        <img className="side-panel-avatar" src={item.avatar} alt="" referrerPolicy="no-referrer" />
      </span>
    );
  }
  const Icon = item.icon;
  return <span className="side-panel-item-icon">{Icon ? <Icon size={15} aria-hidden="true" /> : null}</span>;
}

function Item({ item }: { item: SidePanelItem }) {
  if (item.choices) {
    return (
      <div className="side-panel-item side-panel-item-choice">
        <ItemIcon item={item} />
        <span className="side-panel-item-label">{item.label}</span>
        <span className="side-panel-choices">
          {item.choices.map((choice) => (
            <Tooltip key={choice.label} content={choice.tooltip}>
              <button type="button" className={class_names('side-panel-choice', choice.active && 'is-active')}
                aria-pressed={choice.active} aria-label={`${item.label}: ${choice.label}`} onClick={choice.action}>
                {choice.label}
              </button>
            </Tooltip>
          ))}
        </span>
      </div>
    );
  }
  return (
    <button type="button" className="side-panel-item" disabled={item.disabled} onClick={item.action}>
      <ItemIcon item={item} />
      <span className="side-panel-item-label">{item.label}</span>
      {item.note ? <span className="side-panel-item-note">{item.note}</span> : null}
      {item.shortcut ? <span className="side-panel-item-shortcut">{item.shortcut}</span> : null}
    </button>
  );
}
