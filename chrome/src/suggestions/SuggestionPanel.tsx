import { AppWindow, Clock, Earth, Search, Star, type LucideIcon } from 'lucide-react';
import { memo, type MouseEvent } from 'react';
import { class_names } from '../components/class_names';
import { registry_entry } from '../routes/page_registry';
import { highlight_slices, type MatchRange, type Suggestion, type SuggestionKind } from './suggestions';

export const SUGGESTION_LIST_ID = 'omnibar-list';

export function suggestion_row_id(index: number): string {
  return `${SUGGESTION_LIST_ID}-row-${index}`;
}

const KIND_ICONS: Record<Exclude<SuggestionKind, 'page'>, LucideIcon> = {
  search: Search,
  url: Earth,
  tab: AppWindow,
  bookmark: Star,
  history: Clock,
};

function row_icon(row: Suggestion): LucideIcon {
  if (row.kind === 'page') return (row.route ? registry_entry(row.route)?.icon : null) ?? Search;
  return KIND_ICONS[row.kind];
}

/** A row text with its matched parts in mark elements; the text itself is never read as markup. */
function Highlighted({ text, ranges }: { text: string; ranges: readonly MatchRange[] }) {
  return highlight_slices(text, ranges).map((slice, index) =>
    slice.marked ? <mark key={index}>{slice.text}</mark> : <span key={index}>{slice.text}</span>,
  );
}

export interface SuggestionPanelProps {
  rows: readonly Suggestion[];
  selected: number;
  open: boolean;
  /** The rows are being built again for a newer text. */
  busy: boolean;
  /** The key that opens a row in a new tab: "Alt", or "⌘" on macOS. */
  modifier_text: string;
  on_open(row: Suggestion, event: MouseEvent): void;
  on_select(index: number): void;
}

/**
 * The address suggestions under the toolbar; always present so that it can fold in and out. Drawn
 * again only when its rows, selection or state change, not at each typed key.
 */
export const SuggestionPanel = memo(function SuggestionPanel({ rows, selected, open, busy, modifier_text, on_open, on_select }: SuggestionPanelProps) {
  return (
    <div className={class_names('omnibar-panel', open && 'is-open')} data-no-drag="" aria-hidden={open ? undefined : true}
      // A press on the panel keeps the focus in the address field.
      onMouseDown={(event) => event.preventDefault()}>
      <div className="omnibar-panel-inner">
        <ul className="omnibar-list" id={SUGGESTION_LIST_ID} role="listbox" aria-label="Suggestions"
          aria-busy={busy ? true : undefined}>
          {rows.map((row, index) => {
            const Icon = row_icon(row);
            return (
              <li key={row.key} id={suggestion_row_id(index)} role="option" aria-selected={index === selected}
                className={class_names('omnibar-row', index === selected && 'is-selected', `omnibar-row-${row.kind}`)}
                onMouseEnter={() => on_select(index)} onClick={(event) => on_open(row, event)}>
                <Icon className="omnibar-icon" size={14} aria-hidden="true" />
                <span className="omnibar-title"><Highlighted text={row.title} ranges={row.titleMatches} /></span>
                <span className="omnibar-detail"><Highlighted text={row.detail} ranges={row.detailMatches} /></span>
              </li>
            );
          })}
        </ul>
        <div className="omnibar-hints" aria-hidden="true">
          <span className="omnibar-hint"><kbd>↑</kbd><kbd>↓</kbd> move</span>
          <span className="omnibar-hint"><kbd>↵</kbd> open</span>
          <span className="omnibar-hint"><kbd>{modifier_text}</kbd><kbd>↵</kbd> new tab</span>
          <span className="omnibar-hint"><kbd>esc</kbd> dismiss</span>
        </div>
      </div>
    </div>
  );
});
