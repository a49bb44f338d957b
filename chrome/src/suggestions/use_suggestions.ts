import { useCallback, useEffect, useMemo, useState } from 'react';
import type { AddressEdit } from '../address/use_address_edit';
import { build_suggestions, inline_completion, type InlineCompletion, type Suggestion, type SuggestionContext } from './suggestions';

export interface SuggestionState {
  rows: Suggestion[];
  /** The selected row's index, clamped to the last row. */
  selected: number;
  open: boolean;
  select(index: number): void;
  /** The site the typed text begins, while the caret is at the end of the text. */
  completion: InlineCompletion | null;
}

/**
 * The rows for the address bar's current edit, computed again whenever the text or one of the
 * lists changes while editing. The selection goes back to the first row with every change of the
 * text and at the start of every edit.
 */
export function use_suggestions(edit: AddressEdit, context: SuggestionContext): SuggestionState {
  const { history, bookmarks, tabs, engine_label, route_title } = context;
  const rows = useMemo(
    () => (edit.editing ? build_suggestions(edit.text, { history, bookmarks, tabs, engine_label, route_title }) : []),
    [edit.editing, edit.text, history, bookmarks, tabs, engine_label, route_title],
  );
  // The index is kept with the text and edit it was chosen for; any other text means row 0.
  const [choice, set_choice] = useState({ text: '', editing: false, index: 0 });
  useEffect(() => {
    if (!edit.editing) set_choice({ text: '', editing: false, index: 0 });
  }, [edit.editing]);
  const chosen = choice.text === edit.text && choice.editing === edit.editing ? choice.index : 0;
  const selected = Math.max(0, Math.min(chosen, rows.length - 1));
  const select = useCallback((index: number) => set_choice({ text: edit.text, editing: edit.editing, index }), [edit.text, edit.editing]);
  const open = edit.editing && !edit.dismissed && rows.length > 0;
  const completion = open && edit.caret_at_end ? inline_completion(edit.text, rows) : null;
  return { rows, selected, open, select, completion };
}
