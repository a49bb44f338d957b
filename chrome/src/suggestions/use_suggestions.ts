import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { AddressEdit } from '../address/use_address_edit';
import { create_suggestion_source, type SuggestionSource } from './suggestion_source';
import { first_row, inline_completion, type InlineCompletion, type Suggestion, type SuggestionContext } from './suggestions';

/**
 * How long the text as followed must rest before its rows are asked for. The last of a burst of keys is
 * followed once typing pauses (`TYPING_PAUSE_MS`), so its rows are asked for the two together after
 * it: the field echoes every key at once and the rows follow the last one.
 */
export const SUGGESTION_DELAY_MS = 30;

/**
 * A typed key handled more than this long after its press, beyond the quickest key yet
 * (`EditText.lateness`), means the machine is holding keys back (it is busy, or they come faster than
 * they are handled): the rows then wait until the text has rested for `CATCH_UP_DELAY_MS`, so that
 * drawing them does not add to the wait of the keys still on their way.
 */
export const LATE_KEY_MS = 50;
export const CATCH_UP_DELAY_MS = 250;

export interface SuggestionState {
  rows: Suggestion[];
  /** The selected row's index, clamped to the last row. */
  selected: number;
  open: boolean;
  /** The rows are for an older text than the field's: new ones follow once they are built. */
  behind: boolean;
  select(index: number): void;
  /** The selected row's index in `rows` as the latest choice left it, drawn or not yet. */
  selection_in(rows: readonly Suggestion[]): number;
  /** The site the typed text begins, while the caret is at the end of the text. */
  completion: InlineCompletion | null;
  /**
   * The rows of the field's text as it is now when they are the shown ones; else null, and `later`
   * runs with them once they are built (they are asked for at once), so a key that acts on the list
   * acts on the rows of the text it follows. `later` is dropped when the text or the edit changes
   * first.
   */
  settle(later: (rows: Suggestion[]) => void): Suggestion[] | null;
  /**
   * While the shown rows are behind the text and no key waits for newer ones: the first row of the
   * text as it is now, completed over the shown rows as its ghost text is, so that Enter opens at once
   * what the field shows. Null otherwise, and for an empty text.
   */
  first_row_now(): Suggestion | null;
}

interface BuiltRows {
  text: string;
  rows: Suggestion[];
}

/**
 * The rows for the address bar's current edit (`text` is the field's text as this render follows it,
 * which may be a key or two behind the field; what a key does reads the field's text as it is then),
 * asked for once the text has rested for SUGGESTION_DELAY_MS (CATCH_UP_DELAY_MS after a late key; at
 * once when one of the lists changes) and built by `source`, away from the keys' way to the field. The
 * selection goes back to the first row with every change of the text and at the start of every edit.
 */
export function use_suggestions(edit: AddressEdit, text: string, context: SuggestionContext, source?: SuggestionSource): SuggestionState {
  const { history, bookmarks, tabs, engine_label, route_title } = context;
  const own_source = useRef<SuggestionSource | null>(null);
  if (!source) {
    own_source.current ??= create_suggestion_source();
    source = own_source.current;
  }
  const lists = useMemo(
    () => ({ history, bookmarks, tabs, engine_label, route_title }),
    [history, bookmarks, tabs, engine_label, route_title],
  );
  // The lists go to the builder as they change, edit or not, so that its first rows are ready.
  useEffect(() => source.set_lists(lists), [source, lists]);

  const [rested, set_rested] = useState<string | null>(null);
  const { text_source } = edit;
  useEffect(() => {
    if (!edit.editing) {
      set_rested(null);
      return;
    }
    // A text the field has already left is not asked for: its successor's render restarts the wait.
    const late = text_source.lateness() > LATE_KEY_MS;
    const timer = setTimeout(() => {
      if (text_source.get() === text) set_rested(text);
    }, late ? CATCH_UP_DELAY_MS : SUGGESTION_DELAY_MS);
    return () => clearTimeout(timer);
  }, [edit.editing, text, text_source]);

  const [built, set_built] = useState<BuiltRows | null>(null);
  // Keys that acted on the list before their text's rows were shown, in the order they came: run
  // once those rows are built.
  const settling = useRef<{ text: string; acts: ((rows: Suggestion[]) => void)[] } | null>(null);
  const ask = useCallback((asked: string) => {
    source.build(asked, (rows) => {
      set_built({ text: asked, rows });
      const waiting = settling.current;
      if (waiting !== null && waiting.text === asked) {
        settling.current = null;
        for (const act of waiting.acts) act(rows);
      }
    });
  }, [source]);
  useEffect(() => {
    if (!edit.editing || rested === null) {
      settling.current = null;
      set_built(null);
      return;
    }
    ask(rested);
  }, [edit.editing, rested, lists, ask]);

  const rows = useMemo(() => (edit.editing && built !== null ? built.rows : []), [edit.editing, built]);
  // The index is kept with the text and edit it was chosen for; any other text means row 0. The
  // latest choice is also kept where keys acting one after another read it before it is drawn.
  const [choice, set_choice] = useState({ text: '', editing: false, index: 0 });
  const latest_choice = useRef(choice);
  useEffect(() => {
    if (edit.editing) return;
    latest_choice.current = { text: '', editing: false, index: 0 };
    set_choice(latest_choice.current);
  }, [edit.editing]);
  const chosen = choice.text === text && choice.editing === edit.editing ? choice.index : 0;
  const selected = Math.max(0, Math.min(chosen, rows.length - 1));
  // The same function through an edit, so that the panel's rows are not drawn again at each key.
  const select = useCallback((index: number) => {
    latest_choice.current = { text: text_source.get(), editing: edit.editing, index };
    set_choice(latest_choice.current);
  }, [text_source, edit.editing]);
  const selection_in = useCallback((of: readonly Suggestion[]) => {
    const latest = latest_choice.current;
    const index = latest.text === text_source.get() && latest.editing === edit.editing ? latest.index : 0;
    return Math.max(0, Math.min(index, of.length - 1));
  }, [text_source, edit.editing]);
  const open = edit.editing && !edit.dismissed && rows.length > 0;
  const completion = open && edit.caret_at_end ? inline_completion(text, rows) : null;
  // Read from the field's text as it is now, not as this render follows it: the rows show as behind
  // from the key that leaves them, though what follows from the text is drawn after the key. Only a
  // change of the answer draws the bar again, so a burst of keys costs one such render, not one a key.
  const behind_now = useCallback(() => edit.editing && built?.text !== text_source.get(), [edit.editing, built, text_source]);
  const behind = useSyncExternalStore(text_source.subscribe, behind_now);
  const settle = useCallback((later: (rows: Suggestion[]) => void) => {
    if (!edit.editing) return [];
    const text = text_source.get();
    if (built?.text === text && settling.current === null) return built.rows;
    // Asked for at once, without waiting for the text to rest (a request for it may be on its way).
    if (settling.current?.text === text) settling.current.acts.push(later);
    else settling.current = { text, acts: [later] };
    set_rested(text);
    return null;
  }, [edit.editing, text_source, built]);
  const first_row_now = useCallback(() => {
    const text = text_source.get();
    if (!edit.editing || built?.text === text || settling.current !== null) return null;
    const shown = rows.filter((row) => row.kind === 'tab' || row.kind === 'bookmark' || row.kind === 'history');
    return first_row(text.trim(), lists, shown);
  }, [edit.editing, text_source, built, rows, lists]);
  return { rows, selected, open, behind, select, selection_in, completion, settle, first_row_now };
}
