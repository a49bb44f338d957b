import { memo, useLayoutEffect, useRef, type ChangeEvent, type FormEvent, type KeyboardEvent, type RefObject, type SyntheticEvent } from 'react';
import { Folder, Star } from 'lucide-react';
import { display_address } from '../address/address_input';
import type { AddressEdit } from '../address/use_address_edit';
import type { BookmarkFolder, TabView } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { Tooltip } from '../components/Tooltip';
import { suggestion_row_id, SUGGESTION_LIST_ID } from '../suggestions/SuggestionPanel';
import type { Suggestion } from '../suggestions/suggestions';
import type { SuggestionState } from '../suggestions/use_suggestions';
import { AddressIcon, icon_for_tab, icon_for_text } from './AddressIcon';

export interface AddressBarProps {
  active_tab: TabView | null;
  edit: AddressEdit;
  /**
   * The field's text while editing as the icon and the suggestions last followed it (the field itself
   * shows every key at once); the active tab's address otherwise.
   */
  text: string;
  suggestions: SuggestionState;
  /** The active tab shows a web page with an address. */
  is_web_page: boolean;
  is_bookmarked: boolean;
  folders: readonly BookmarkFolder[];
  /** The site-permission summary of the active tab, or null. */
  permissions: string | null;
  on_toggle_bookmark(folder?: number): void;
}

/**
 * The address bar: the active tab's address in short form, or, once pressed (or Ctrl+L), a field
 * whose keys move through the suggestion rows while their panel is open. With the panel closed,
 * Enter opens the typed text and Escape leaves the field.
 */
/** The keys that act on the suggestion rows. */
const LIST_KEYS = new Set(['ArrowDown', 'ArrowUp', 'Tab', 'Enter']);

export function AddressBar({ active_tab, edit, text, suggestions, is_web_page, is_bookmarked, folders, permissions, on_toggle_bookmark }: AddressBarProps) {
  const url = active_tab?.url ?? '';
  const icon = edit.editing ? icon_for_text(text) : icon_for_tab(active_tab);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (edit.editing) edit.open_address(edit.text_source.get());
  };

  const { selected } = suggestions;
  const on_key_down = (event: KeyboardEvent<HTMLInputElement>) => {
    // Escape is not marked handled: the window's key map also sees it and runs "stop".
    if (event.key === 'Escape') {
      if (suggestions.open) {
        edit.dismiss();
      } else {
        edit.end_address_edit();
        event.currentTarget.blur();
      }
      return;
    }
    if (!LIST_KEYS.has(event.key)) return;
    // Ctrl+Tab and Ctrl+Shift+Tab switch tabs: they are the window's key map's, not the list's.
    if (event.key === 'Tab' && (event.ctrlKey || event.metaKey)) return;
    // The shown rows may be a few keys behind the field: a key that acts on the list takes the rows
    // of its text now, as if they had been shown already, and waits for them where they are still
    // being built. A key that finds no row does what it does in any field (Enter submits the text).
    const key = event.key;
    const typed = edit.text_source.get();
    const new_tab = event.altKey || event.metaKey;
    const act = (rows: Suggestion[], waited: boolean) => {
      const current = suggestions.selection_in(rows);
      const row = rows[current];
      if (edit.dismissed || !row) {
        if (waited && key === 'Enter') edit.open_address(typed);
        return false;
      }
      switch (key) {
        case 'ArrowDown':
          suggestions.select((current + 1) % rows.length);
          break;
        case 'ArrowUp':
          suggestions.select((current - 1 + rows.length) % rows.length);
          break;
        case 'Tab':
          edit.set_text(row.url, false);
          break;
        case 'Enter':
          edit.open_address(row.url, { new_tab, tab_id: row.tabId });
          break;
      }
      return true;
    };
    // Enter while the rows are still being built opens the text's own first row at once, as its ghost
    // shows it, rather than leaving the field in edit for as long as the rows take.
    const first = key === 'Enter' && !edit.dismissed ? suggestions.first_row_now() : null;
    if (first !== null) {
      edit.open_address(first.url, { new_tab });
      event.preventDefault();
      return;
    }
    const rows = suggestions.settle((built) => act(built, true));
    if (rows === null || act(rows, false)) event.preventDefault();
  };

  const on_select = (event: SyntheticEvent<HTMLInputElement>) => {
    const field = event.currentTarget;
    const length = field.value.length;
    edit.set_caret_at_end(field.selectionStart === length && field.selectionEnd === length);
  };

  return (
    <form className={class_names('address-bar', active_tab?.loading && 'is-loading')} onSubmit={submit}
      aria-busy={active_tab?.loading ? true : undefined}>
      <AddressIcon choice={icon} permissions={permissions} />
      {edit.editing ? (
        <AddressField edit={edit} text={text} host={suggestions.completion?.host ?? null} open={suggestions.open} selected={selected}
          on_key_down={on_key_down} on_select={on_select} />
      ) : (
        <AddressDisplay url={url} on_press={edit.begin_address_edit} />
      )}
      {is_web_page && !is_bookmarked && folders.length > 0 ? (
        <FolderPick folders={folders} on_pick={on_toggle_bookmark} />
      ) : null}
      {edit.editing ? null : (
        <Tooltip content={is_bookmarked ? 'Remove bookmark' : 'Bookmark this page'}>
          <button type="button" className={class_names('bookmark-star', is_bookmarked && 'is-bookmarked')}
            aria-label={is_bookmarked ? 'Remove bookmark' : 'Bookmark this page'} aria-pressed={is_bookmarked}
            disabled={!is_web_page} onClick={() => on_toggle_bookmark()}>
            <Star size={15} strokeWidth={2} fill={is_bookmarked ? 'currentColor' : 'none'} aria-hidden="true" />
          </button>
        </Tooltip>
      )}
    </form>
  );
}

interface AddressFieldProps {
  edit: AddressEdit;
  /** The field's text as the suggestions last followed it. */
  text: string;
  /** The completed site's host found for `text`. */
  host: string | null;
  open: boolean;
  selected: number;
  on_key_down(event: KeyboardEvent<HTMLInputElement>): void;
  on_select(event: SyntheticEvent<HTMLInputElement>): void;
}

/**
 * The field and its completion. The field keeps its own text: a typed key changes it without drawing
 * anything of the chrome again in the key's handling, so the next key is not kept waiting; a text set
 * from elsewhere (the edit's start, a row taken with Tab) is written into it as it is set.
 */
function AddressField({ edit, text, host, open, selected, on_key_down, on_select }: AddressFieldProps) {
  const { text_source, input } = edit;
  const ghost = useRef<HTMLDivElement | null>(null);
  // The key being handled: its handling's time less its time stamp, so that the rows can keep out of
  // the way of keys a busy machine holds back. Taken by the change of text the key makes, dropped when
  // the key is let go: a change after a key that changed nothing (the mouse pasting, a drop) is no key's.
  const key_gap = useRef<number | undefined>(undefined);
  useLayoutEffect(() => {
    const follow = () => {
      const field = input.current;
      const now = text_source.get();
      if (field !== null && field.value !== now) field.value = now;
    };
    follow();
    return text_source.subscribe(follow);
  }, [text_source, input]);
  return (
    <div className="address-field">
      {goes_along(text, host, text_source.get()) ? <Ghost key={text} text={text} host={host} element={ghost} /> : null}
      <input ref={input} type="text" role="combobox" aria-label="Address" aria-expanded={open}
        aria-controls={SUGGESTION_LIST_ID} aria-activedescendant={open ? suggestion_row_id(selected) : undefined}
        aria-autocomplete="list" placeholder="Search or enter address"
        spellCheck={false} autoComplete="off" autoCorrect="off" autoCapitalize="off" defaultValue={text_source.get()}
        onChange={(event: ChangeEvent<HTMLInputElement>) => {
          // Until typing pauses the completion drawn is the one found for the text before: it still
          // lines up while the text goes on along it, and is hidden once the text leaves it.
          const value = event.target.value;
          ghost.current?.toggleAttribute('hidden', !goes_along(text, host, value));
          edit.set_text(value, true, key_gap.current);
          key_gap.current = undefined;
        }}
        onKeyDown={(event) => {
          key_gap.current = performance.now() - event.timeStamp;
          on_key_down(event);
        }}
        onKeyUp={() => {
          key_gap.current = undefined;
        }}
        onSelect={on_select} onBlur={edit.end_address_edit} />
    </div>
  );
}

/**
 * Whether the completion found for `text` still lines up with the field's `value`: the value begins
 * with that text (which the completion draws invisible) and goes on along the completed host.
 */
function goes_along(text: string, host: string | null, value: string): boolean {
  return host !== null && value.startsWith(text) && (text + host.slice(text.length)).startsWith(value);
}

/**
 * The completed site's host drawn behind the field: the typed text invisible, then the rest. Drawn
 * only while the field's text goes along it (keys may have come since it was found).
 */
function Ghost({ text, host, element }: { text: string; host: string | null; element: RefObject<HTMLDivElement | null> }) {
  if (host === null || host.length <= text.length) return null;
  return (
    <div ref={element} className="address-ghost" aria-hidden="true">
      <span className="address-ghost-typed">{text}</span>
      <span className="address-ghost-rest">{host.slice(text.length)}</span>
    </div>
  );
}

/**
 * The address in short form. The right button opens the field too, with the address selected, so the
 * edit menu it brings (marked for the native side by `data-edit-menu`) acts on the address.
 */
function AddressDisplay({ url, on_press }: { url: string; on_press: () => void }) {
  const shown = display_address(url);
  return (
    <button type="button" className="address-display" aria-label={'Edit address: ' + url} data-edit-menu=""
      onClick={on_press}
      onMouseDown={(event) => {
        if (event.button !== 2) return;
        // The press would move the focus to the display, which is gone by then: the field keeps it.
        event.preventDefault();
        on_press();
      }}>
      {shown.mode === 'empty' ? <span className="address-placeholder">Search or enter address</span> : null}
      {shown.label ? <span className="address-label">{shown.label}</span> : null}
      {shown.host ? <span className="address-host">{shown.host}</span> : null}
      {shown.rest ? <span className="address-rest">{shown.rest}</span> : null}
    </button>
  );
}

/** Drawn again only when the folders change, not at each typed key. */
const FolderPick = memo(function FolderPick({ folders, on_pick }: { folders: readonly BookmarkFolder[]; on_pick: (folder: number) => void }) {
  return (
    <Tooltip content="Choose a folder for this bookmark">
      <label className="bookmark-folder-pick">
        <span className="zv-visually-hidden">Bookmark folder</span>
        <Folder size={13} aria-hidden="true" />
        <select aria-label="Save this page into a folder" value=""
          onChange={(event) => {
            if (event.target.value !== '') on_pick(Number(event.target.value));
          }}>
          <option value="">Top level</option>
          {folders.map((folder) => (
            <option key={folder.id} value={String(folder.id)}>{folder.name}</option>
          ))}
        </select>
      </label>
    </Tooltip>
  );
});
