import { useCallback, useLayoutEffect, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { use_deferred_edit_text } from '../address/edit_text';
import type { AddressEdit } from '../address/use_address_edit';
import type { BookmarkFolder, TabView } from '../bridge/native_types';
import { SuggestionPanel } from '../suggestions/SuggestionPanel';
import type { Suggestion, SuggestionContext } from '../suggestions/suggestions';
import { use_suggestions } from '../suggestions/use_suggestions';
import { AddressBar } from './AddressBar';

export interface AddressAreaProps {
  active_tab: TabView | null;
  edit: AddressEdit;
  lists: SuggestionContext;
  is_web_page: boolean;
  is_bookmarked: boolean;
  folders: readonly BookmarkFolder[];
  permissions: string | null;
  on_toggle_bookmark(folder?: number): void;
  /** Where the suggestion panel is drawn: its place in the chrome, under the toolbar. */
  panel_dock: HTMLElement | null;
  /** The key that opens a row in a new tab: "Alt", or "⌘" on macOS. */
  modifier_text: string;
  new_tab_modifier(event: { altKey: boolean; metaKey: boolean }): boolean;
  /** Told whenever the suggestion panel opens or closes. */
  on_open_change(open: boolean): void;
}

/**
 * The address bar and its suggestion panel: the only part of the chrome that a typed key redraws,
 * the field at once and the rest (icon, completion, rows) once the key has been handled. The panel is
 * drawn in its own place in the chrome (`panel_dock`), the window's chrome hears only when it opens or
 * closes.
 */
export function AddressArea({ edit, lists, panel_dock, modifier_text, new_tab_modifier, on_open_change, ...bar }: AddressAreaProps) {
  const text = use_deferred_edit_text(edit.text_source, edit.editing, edit.active_url);
  const suggestions = use_suggestions(edit, text, lists);
  useLayoutEffect(() => on_open_change(suggestions.open), [suggestions.open, on_open_change]);
  const { open_address } = edit;
  const open_row = useCallback(
    (row: Suggestion, event: MouseEvent) => open_address(row.url, { new_tab: new_tab_modifier(event), tab_id: row.tabId }),
    [open_address, new_tab_modifier],
  );
  const panel = (
    <SuggestionPanel rows={suggestions.rows} selected={suggestions.selected} open={suggestions.open}
      busy={suggestions.behind} modifier_text={modifier_text} on_select={suggestions.select} on_open={open_row} />
  );
  return (
    <>
      <AddressBar {...bar} edit={edit} text={text} suggestions={suggestions} />
      {panel_dock ? createPortal(panel, panel_dock) : null}
    </>
  );
}
