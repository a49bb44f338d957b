import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { activate_tab, close_tab, create_tab, get_history, navigate_tab } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { HistoryEntry } from '../bridge/native_types';
import { address_to_open } from './address_input';
import { create_edit_text, type EditText } from './edit_text';

export const HISTORY_READ_INTERVAL_MS = 10_000;

const performance_now = () => performance.now();

export interface OpenAddressOptions {
  new_tab?: boolean;
  /** The id of an open tab the row stands for: that tab is activated instead. */
  tab_id?: string;
}

export interface AddressEdit {
  editing: boolean;
  /**
   * The field's text while editing: the field holds it as typed, what follows from it reads it through
   * `use_deferred_edit_text`.
   */
  text_source: EditText;
  /** The active tab's address, which the field shows while not editing. */
  active_url: string;
  dismissed: boolean;
  selected: number;
  caret_at_end: boolean;
  history: HistoryEntry[];
  input: RefObject<HTMLInputElement | null>;
  begin_address_edit(): void;
  /**
   * Starts an empty edit for a tab that is being opened (`opened` answers its id, or null where
   * none opened, which ends the edit): the edit carries over to it when it becomes active, and an
   * address opened before then goes to it once it has.
   */
  begin_new_tab_edit(opened: Promise<string | null>): void;
  /** The tab of `begin_new_tab_edit` will not come: the edit ends and nothing queued is opened. */
  cancel_new_tab_edit(): void;
  /**
   * Closes the tab of `begin_new_tab_edit` if it is not active here yet (once its id is known) and
   * ends the edit; answers whether there was such a tab.
   */
  close_new_tab(): boolean;
  end_address_edit(): void;
  /** `key_gap_ms`: for a typed key, as `EditText.set` takes it. */
  set_text(text: string, typed: boolean, key_gap_ms?: number): void;
  set_caret_at_end(value: boolean): void;
  dismiss(): void;
  open_address(text: string, options?: OpenAddressOptions): void;
}

/**
 * The address bar's edit state for one window. While not editing, the text follows the active
 * tab's address; editing starts with that address selected and ends on leaving the field, on
 * Escape, once an address was opened, or when another tab becomes active (so Enter never opens one
 * tab's text in another).
 */
export function use_address_edit(active_tab_id: string | null, active_url: string, now: () => number = performance_now): AddressEdit {
  const [editing, set_editing] = useState(false);
  const [text_source] = useState(create_edit_text);
  const set_edit_text = text_source.set;
  const [dismissed, set_dismissed] = useState(false);
  const [selected, set_selected] = useState(0);
  const [caret_at_end, set_caret_at_end] = useState(false);
  const [history, set_history] = useState<HistoryEntry[]>([]);
  const [focus_request, set_focus_request] = useState(0);
  const last_history_read = useRef(Number.NEGATIVE_INFINITY);
  const input = useRef<HTMLInputElement | null>(null);
  // A tab is being opened for the edit in progress; the address opened before it became active.
  const awaiting_new_tab = useRef(false);
  const awaited_tab = useRef<Promise<string | null> | null>(null);
  const queued_open = useRef<string | null>(null);

  useEffect(() => {
    if (awaiting_new_tab.current) {
      awaiting_new_tab.current = false;
      awaited_tab.current = null;
      const queued = queued_open.current;
      queued_open.current = null;
      if (queued !== null && active_tab_id !== null) navigate_tab(active_tab_id, queued).catch(log_failure('navigate_tab failed:'));
      return;
    }
    set_editing(false);
    set_dismissed(false);
  }, [active_tab_id]);

  const start_edit = useCallback((text: string) => {
    set_editing(true);
    set_dismissed(false);
    set_selected(0);
    set_edit_text(text);
    const time = now();
    if (time - last_history_read.current >= HISTORY_READ_INTERVAL_MS) {
      last_history_read.current = time;
      get_history().then((entries) => set_history(Array.isArray(entries) ? entries : []), log_failure('get_history failed:'));
    }
    set_focus_request((count) => count + 1);
  }, [now, set_edit_text]);

  // The field is focused with its text selected as soon as it is drawn: a callback on the next
  // animation frame can run before the field exists, and the keys typed meanwhile are lost.
  useLayoutEffect(() => {
    if (focus_request === 0) return;
    input.current?.focus();
    input.current?.select();
  }, [focus_request]);

  const begin_address_edit = useCallback(() => {
    // Ctrl+L while a new tab is on its way edits that tab's address: the edit keeps waiting for it
    // (ending it when the tab arrives would drop what is typed meanwhile).
    if (awaiting_new_tab.current) {
      start_edit(editing ? text_source.get() : '');
      return;
    }
    queued_open.current = null;
    start_edit(active_url);
  }, [active_url, editing, text_source, start_edit]);

  const end_address_edit = useCallback(() => {
    set_editing(false);
    set_dismissed(false);
    set_edit_text(active_url);
  }, [active_url, set_edit_text]);

  const cancel_new_tab_edit = useCallback(() => {
    awaiting_new_tab.current = false;
    awaited_tab.current = null;
    queued_open.current = null;
    end_address_edit();
  }, [end_address_edit]);

  const begin_new_tab_edit = useCallback((opened: Promise<string | null>) => {
    awaiting_new_tab.current = true;
    awaited_tab.current = opened;
    queued_open.current = null;
    start_edit('');
    // No tab will come (the command failed): the edit ends, unless a later one has begun.
    void opened.then((tab_id) => {
      if (tab_id === null && awaited_tab.current === opened) cancel_new_tab_edit();
    });
  }, [start_edit, cancel_new_tab_edit]);

  // Ctrl+W right after Ctrl+T, before the new tab is active here, means the new tab, not the one
  // this window still shows as active.
  const close_new_tab = useCallback(() => {
    const opened = awaited_tab.current;
    if (!awaiting_new_tab.current || opened === null) return false;
    cancel_new_tab_edit();
    input.current?.blur();
    opened
      .then((tab_id) => (tab_id === null ? undefined : close_tab(tab_id)))
      .catch(log_failure('close_tab failed:'));
    return true;
  }, [cancel_new_tab_edit]);

  const set_text = useCallback((value: string, typed: boolean, key_gap_ms?: number) => {
    set_edit_text(value, typed, key_gap_ms);
    set_selected(0);
    if (typed) set_caret_at_end(true);
  }, [set_edit_text]);

  const leave_field = useCallback(() => {
    end_address_edit();
    input.current?.blur();
  }, [end_address_edit]);

  const open_address = useCallback(
    (value: string, options: OpenAddressOptions = {}) => {
      if (options.tab_id !== undefined && !options.new_tab) {
        activate_tab(options.tab_id).catch(log_failure('activate_tab failed:'));
        leave_field();
        return;
      }
      const url = address_to_open(value);
      if (url === '') return;
      if (options.new_tab) {
        create_tab(url).catch(log_failure('create_tab failed:'));
      } else if (awaiting_new_tab.current) {
        queued_open.current = url;
      } else if (active_tab_id !== null) {
        navigate_tab(active_tab_id, url).catch(log_failure('navigate_tab failed:'));
      }
      leave_field();
    },
    [active_tab_id, leave_field],
  );

  return {
    editing,
    text_source,
    active_url,
    dismissed,
    selected,
    caret_at_end,
    history,
    input,
    begin_address_edit,
    begin_new_tab_edit,
    cancel_new_tab_edit,
    close_new_tab,
    end_address_edit,
    set_text,
    set_caret_at_end,
    dismiss: () => set_dismissed(true),
    open_address,
  };
}
