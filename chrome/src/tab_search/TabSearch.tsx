import { useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { AppWindow, Clock, Volume2, VolumeX } from 'lucide-react';
import type { ClosedTab, OpenTabEntry } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { highlight_slices, match_ranges } from '../suggestions/suggestions';
import {
  TAB_SEARCH_ROW_LIMIT,
  tab_search_count_text,
  tab_search_overflow_text,
  tab_search_rows,
  tab_search_window_text,
  type TabSearchRow,
} from './tab_search_rows';
import { focus_holder, give_focus_back, type FocusReturn } from './focus_return';

export interface TabSearchProps {
  open: boolean;
  open_tabs: readonly OpenTabEntry[];
  closed_tabs: readonly ClosedTab[];
  window_label: string;
  /** Whether the key that opened the panel was pressed in the page, which then gets the keyboard back. */
  opened_from_page: boolean;
  on_focus_page(): void;
  on_choose_open(tab: OpenTabEntry): void;
  on_reopen_closed(closed: ClosedTab): void;
  on_close(): void;
}

function Marked({ text, query }: { text: string; query: string }) {
  return highlight_slices(text, match_ranges(text, query)).map((slice, index) =>
    slice.marked ? <mark key={index}>{slice.text}</mark> : <span key={index}>{slice.text}</span>,
  );
}

function RowIcon({ row }: { row: TabSearchRow }) {
  if (row.kind === 'closed') return <Clock className="tab-search-icon" size={14} aria-hidden="true" />;
  if (row.tab.audio) {
    return row.tab.muted ? (
      <VolumeX className="tab-search-icon" size={14} aria-label="Muted" />
    ) : (
      <Volume2 className="tab-search-icon" size={14} aria-label="Playing audio" />
    );
  }
  return <AppWindow className="tab-search-icon tab-search-glyph" size={14} aria-hidden="true" />;
}

/**
 * Finds a tab among the open tabs of every window and the recently closed tabs. Always present so that
 * it can fold in and out; the query and the selection outlive closing it and are reset by a choice.
 */
export function TabSearch(props: TabSearchProps) {
  const { open, open_tabs, closed_tabs, window_label, on_choose_open, on_reopen_closed, on_close } = props;
  const [query, set_query] = useState('');
  const [selected, set_selected] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const return_to = useRef<FocusReturn>(null);
  const opening = useRef(props);
  opening.current = props;

  // A closed panel holds no focus: the keyboard goes back to where it was when the panel opened.
  useLayoutEffect(() => {
    if (open) {
      return_to.current = opening.current.opened_from_page ? 'page' : focus_holder(document.activeElement, panel.current);
      input.current?.focus();
      return;
    }
    const to = return_to.current;
    return_to.current = null;
    give_focus_back(to, input.current, () => opening.current.on_focus_page());
  }, [open]);

  const rows = tab_search_rows(query, open_tabs, closed_tabs, window_label);
  const shown = rows.slice(0, TAB_SEARCH_ROW_LIMIT);
  const hidden = rows.length - shown.length;

  const choose = (row: TabSearchRow) => {
    // The chosen tab's page takes the keyboard once it is shown; nothing here holds on to it.
    return_to.current = null;
    input.current?.blur();
    if (row.kind === 'closed') on_reopen_closed(row.closed);
    else on_choose_open(row.tab);
    set_query('');
    set_selected(0);
  };

  const on_key_down = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case 'ArrowDown':
        event.preventDefault();
        set_selected((index) => Math.min(index + 1, Math.max(shown.length - 1, 0)));
        return;
      case 'ArrowUp':
        event.preventDefault();
        set_selected((index) => Math.max(index - 1, 0));
        return;
      case 'Enter': {
        event.preventDefault();
        const row = shown[selected];
        if (row) choose(row);
        return;
      }
      case 'Escape':
        event.preventDefault();
        event.stopPropagation();
        on_close();
        return;
      default:
        return;
    }
  };

  return (
    <div ref={panel} className={class_names('tab-search', open && 'is-open')} data-no-drag="" aria-hidden={open ? undefined : true}>
      <div className="tab-search-inner">
        <div className="tab-search-field">
          <span className="tab-search-label" aria-hidden="true">Tabs</span>
          <input ref={input} type="search" className="tab-search-input" placeholder="Search tabs and recently closed…"
            aria-label="Search tabs" aria-controls="tab-search-list" tabIndex={open ? 0 : -1} value={query}
            aria-activedescendant={shown[selected] ? `tab-search-row-${selected}` : undefined}
            onChange={(event) => {
              set_query(event.target.value);
              set_selected(0);
            }}
            onKeyDown={on_key_down} />
          <span className="tab-search-count" role="status" aria-live="polite">{tab_search_count_text(rows.length)}</span>
        </div>
        <ul className="tab-search-list" id="tab-search-list" role="listbox" aria-label="Tabs"
          // A press on a row keeps the focus in the field.
          onMouseDown={(event) => event.preventDefault()}>
          {shown.map((row, index) => (
            <li key={row.key} id={`tab-search-row-${index}`} role="option" aria-selected={index === selected}
              className={class_names('tab-search-row', index === selected && 'is-selected')}
              onMouseEnter={() => set_selected(index)} onClick={() => choose(row)}>
              <RowIcon row={row} />
              <span className="tab-search-title"><Marked text={row.title} query={query} /></span>
              <span className="tab-search-address"><Marked text={row.address} query={query} /></span>
              <span className="tab-search-window">{tab_search_window_text(row, window_label)}</span>
            </li>
          ))}
        </ul>
        {hidden > 0 ? <div className="tab-search-overflow" aria-hidden="true">{tab_search_overflow_text(hidden)}</div> : null}
        {shown.length === 0 ? (
          <div className="tab-search-empty">{`No open tab or recently closed tab matches “${query}”.`}</div>
        ) : null}
      </div>
    </div>
  );
}
