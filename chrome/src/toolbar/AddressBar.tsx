import type { ChangeEvent, FormEvent, KeyboardEvent, SyntheticEvent } from 'react';
import { Folder, Star } from 'lucide-react';
import { display_address } from '../address/address_input';
import type { AddressEdit } from '../address/use_address_edit';
import type { BookmarkFolder, TabView } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { Tooltip } from '../components/Tooltip';
import { AddressIcon, icon_for_tab, icon_for_text } from './AddressIcon';

export interface AddressBarProps {
  active_tab: TabView | null;
  edit: AddressEdit;
  /** The active tab shows a web page with an address. */
  is_web_page: boolean;
  is_bookmarked: boolean;
  folders: readonly BookmarkFolder[];
  /** The site-permission summary of the active tab, or null. */
  permissions: string | null;
  on_toggle_bookmark(folder?: number): void;
}

/**
 * The address bar: the active tab's address in short form, or, once pressed (or Ctrl+L), a field.
 * Until the suggestion list exists its panel stays closed, so Enter opens the typed text and
 * Escape leaves the field.
 */
export function AddressBar({ active_tab, edit, is_web_page, is_bookmarked, folders, permissions, on_toggle_bookmark }: AddressBarProps) {
  const url = active_tab?.url ?? '';
  const icon = edit.editing ? icon_for_text(edit.text) : icon_for_tab(active_tab);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (edit.editing) edit.open_address(edit.text);
  };

  const on_key_down = (event: KeyboardEvent<HTMLInputElement>) => {
    // Not marked handled: the window's key map also sees Escape and runs "stop".
    if (event.key === 'Escape') {
      edit.end_address_edit();
      event.currentTarget.blur();
    }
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
        <div className="address-field">
          <input ref={edit.input} type="text" role="combobox" aria-label="Address" aria-expanded={false}
            aria-controls="omnibar-list" aria-autocomplete="list" placeholder="Search or enter address"
            spellCheck={false} autoComplete="off" autoCorrect="off" autoCapitalize="off" value={edit.text}
            onChange={(event: ChangeEvent<HTMLInputElement>) => edit.set_text(event.target.value, true)}
            onKeyDown={on_key_down} onSelect={on_select} onBlur={edit.end_address_edit} />
        </div>
      ) : (
        <AddressDisplay url={url} on_press={edit.begin_address_edit} />
      )}
      {is_web_page && !is_bookmarked && folders.length > 0 ? (
        <FolderPick folders={folders} on_pick={(folder) => on_toggle_bookmark(folder)} />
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

function AddressDisplay({ url, on_press }: { url: string; on_press: () => void }) {
  const shown = display_address(url);
  return (
    <button type="button" className="address-display" aria-label={'Edit address: ' + url} onClick={on_press}>
      {shown.mode === 'empty' ? <span className="address-placeholder">Search or enter address</span> : null}
      {shown.label ? <span className="address-label">{shown.label}</span> : null}
      {shown.host ? <span className="address-host">{shown.host}</span> : null}
      {shown.rest ? <span className="address-rest">{shown.rest}</span> : null}
    </button>
  );
}

function FolderPick({ folders, on_pick }: { folders: readonly BookmarkFolder[]; on_pick: (folder: number) => void }) {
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
}
