import { useCallback, useEffect, useMemo, useState } from 'react';
import type { AddressEdit } from '../address/use_address_edit';
import { build_suggestions, inline_completion, type InlineCompletion, type Suggestion, type SuggestionContext } from './suggestions';

/**
 * How long the typed text must rest before its rows are built. Keys come faster than that while a
 * person types, so the field echoes every key at once and the rows follow the last one.
 */
export const SUGGESTION_DELAY_MS = 60;

export interface SuggestionState {
  rows: Suggestion[];
  /** The selected row's index, clamped to the last row. */
  selected: number;
  open: boolean;
  /** The rows are for an older text than the field's: new ones follow once the text rests. */
  behind: boolean;
  select(index: number): void;
  /** The site the typed text begins, while the caret is at the end of the text. */
  completion: InlineCompletion | null;
  /**
   * The rows for the field's text as it is now: built at once when the shown rows are older, and
   * shown from then on, so a key that acts on the list acts on the rows of the text it follows.
   */
  settle(): Suggestion[];
}

/**
 * The rows for the address bar's current edit, built again once the text has rested for
 * SUGGESTION_DELAY_MS (or at once when one of the lists changes). Building them is never on a key's
 * way to the field. The selection goes back to the first row with every change of the text and at
 * the start of every edit.
 */
export function use_suggestions(edit: AddressEdit, context: SuggestionContext): SuggestionState {
  const { history, bookmarks, tabs, engine_label, route_title } = context;
  const [rested, set_rested] = useState<string | null>(null);
  useEffect(() => {
    if (!edit.editing) {
      set_rested(null);
      return;
    }
    const timer = setTimeout(() => set_rested(edit.text), SUGGESTION_DELAY_MS);
    return () => clearTimeout(timer);
  }, [edit.editing, edit.text]);
  const lists = useMemo(
    () => ({ history, bookmarks, tabs, engine_label, route_title }),
    [history, bookmarks, tabs, engine_label, route_title],
  );
  const rows = useMemo(() => (edit.editing && rested !== null ? build_suggestions(rested, lists) : []), [edit.editing, rested, lists]);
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
  const settle = useCallback(() => {
    if (rested === edit.text) return rows;
    if (!edit.editing) return [];
    set_rested(edit.text);
    return build_suggestions(edit.text, lists);
  }, [rested, edit.text, edit.editing, rows, lists]);
  const behind = edit.editing && rested !== edit.text;
  return { rows, selected, open, behind, select, completion, settle };
}
