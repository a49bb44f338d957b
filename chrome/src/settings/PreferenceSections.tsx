// The sections whose rows change stored settings: each change sends its command at once and the
// answer replaces the page's settings.
import { AppWindow, Bookmark, Download, House, Leaf, PanelsTopLeft, RectangleEllipsis, RotateCcwClock, Scale, Search } from 'lucide-react';
import { useEffect, useState, type KeyboardEvent } from 'react';
import * as bridge from '../bridge/chrome_command_bridge';
import type { SettingsView } from '../bridge/native_types';
import { Button } from '../components/Button';
import { Divider } from '../components/Divider';
import { SelectField } from '../components/SelectField';
import { Switch } from '../components/Switch';
import { TextField } from '../components/TextField';
import { use_theme_preference } from '../theme/use_theme_preference';
import { set_theme_preference, theme_is_forced } from '../theme/theme_store';
import { RowActions, SegmentedChoice, SettingRow, SettingsSectionBlock } from './SettingRow';
import { homepage_to_send, THEME_CHOICES, ZOOM_CHOICES, zoom_choice } from './settings_choices';

export const READING = 'Reading the setting…';

export interface PreferenceProps {
  settings: SettingsView | null;
  change: (name: string, answer: Promise<SettingsView>) => void;
}

export function AppearanceSection({ settings, change }: PreferenceProps) {
  const preference = use_theme_preference();
  const forced = theme_is_forced();
  const unread = settings === null;
  const zoom_value = String(settings?.defaultZoom ?? 1);
  const zoom_listed = ZOOM_CHOICES.some((percent) => zoom_choice(percent).value === zoom_value);
  return (
    <SettingsSectionBlock id="appearance" title="Appearance">
      <SettingRow label="Theme"
        hint={forced ? 'Private windows always use the dark theme.' : 'Light or dark, or follow the operating system setting.'}>
        <SegmentedChoice label="Theme" options={THEME_CHOICES} value={preference} onChoose={set_theme_preference} />
      </SettingRow>
      <Divider />
      <SettingRow icon={PanelsTopLeft} label="Browser chrome"
        hint={unread ? READING : 'Shows or hides the toolbar. When hidden, it appears when the pointer reaches the top edge of the window.'}>
        <SegmentedChoice label="Browser chrome" options={settings?.chromeOptions ?? []} value={settings?.chromeBehaviour}
          disabled={unread} onChoose={(value) => change('set_chrome_behaviour', bridge.set_chrome_behaviour(value))} />
      </SettingRow>
      <Divider />
      <SettingRow icon={Scale} label="Default page zoom"
        hint={unread ? READING : 'Zoom level of every tab whose window has no level of its own. Zooming a window applies to that window only.'}>
        <RowActions>
          <SelectField label="Default page zoom" value={zoom_listed ? zoom_value : ''} disabled={unread}
            onChange={(event) => change('set_default_zoom', bridge.set_default_zoom(Number(event.target.value)))}>
            {/* A stored zoom that is not in the list shows no entry, so every entry can still be chosen. */}
            {zoom_listed ? null : <option value="" disabled hidden />}
            {ZOOM_CHOICES.map((percent) => {
              const choice = zoom_choice(percent);
              return <option key={percent} value={choice.value}>{choice.label}</option>;
            })}
          </SelectField>
        </RowActions>
      </SettingRow>
      <Divider />
      <SettingRow icon={RotateCcwClock} label="Show recent sites on New Tab"
        hint={unread ? READING : 'Shows the “Pick up where you left off” list on the New Tab page. The list is built from browsing history.'}>
        <RowActions>
          <Switch label="Show recent sites on New Tab" checked={settings?.newTabRecents ?? true} disabled={unread}
            onChange={(event) => change('set_new_tab_recents', bridge.set_new_tab_recents(event.target.checked))} />
        </RowActions>
      </SettingRow>
      <SettingRow icon={Bookmark} label="Show the bookmark bar"
        hint={unread ? READING : 'Shows the bookmark bar below the toolbar. It uses page height while visible. Ctrl+Shift+B toggles it.'}>
        <RowActions>
          <Switch label="Show the bookmark bar" checked={settings?.showBookmarksBar ?? false} disabled={unread}
            onChange={(event) => change('set_show_bookmarks_bar', bridge.set_show_bookmarks_bar(event.target.checked))} />
        </RowActions>
      </SettingRow>
    </SettingsSectionBlock>
  );
}

export function BrowsingSection({ settings, change }: PreferenceProps) {
  const unread = settings === null;
  const [homepage, set_homepage] = useState('');
  useEffect(() => set_homepage(settings?.homepage ?? ''), [settings]);
  const commit = () => change('set_homepage', bridge.set_homepage(homepage_to_send(homepage)));
  const on_key = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    commit();
  };
  return (
    <SettingsSectionBlock id="browsing" title="Browsing" hint="How the address bar searches, and what opens at startup.">
      <SettingRow icon={Search} label="Search engine" hint="Search engine used for text that is not an address.">
        <RowActions>
          <SelectField label="Search engine" value={settings?.searchEngine ?? ''} disabled={unread}
            onChange={(event) => change('set_search_engine', bridge.set_search_engine(event.target.value))}>
            {(settings?.searchEngines ?? []).map((engine) => <option key={engine.value} value={engine.value}>{engine.label}</option>)}
          </SelectField>
        </RowActions>
      </SettingRow>
      <Divider />
      <SettingRow icon={AppWindow} label="On startup"
        hint={unread ? READING : "Whether to reopen the previous session's tabs. Private windows are never restored."}>
        <SegmentedChoice label="On startup" options={settings?.startupOptions ?? []} value={settings?.startup} disabled={unread}
          onChoose={(value) => change('set_startup', bridge.set_startup(value))} />
      </SettingRow>
      <Divider />
      <SettingRow icon={House} label="Homepage" hint={unread ? READING : 'Page opened by the Home button. Empty opens the New Tab page.'}>
        <RowActions>
          <TextField className="ip-input" label="Homepage" type="text" inputMode="url" placeholder="New Tab page"
            spellCheck={false} autoComplete="off" value={homepage} disabled={unread}
            onChange={(event) => set_homepage(event.target.value)} onBlur={commit} onKeyDown={on_key} />
        </RowActions>
      </SettingRow>
    </SettingsSectionBlock>
  );
}

export function PerformanceSection({ settings, change }: PreferenceProps) {
  const unread = settings === null;
  return (
    <SettingsSectionBlock id="performance" title="Performance" hint="Suspends inactive tabs to reduce memory and CPU use.">
      <SettingRow icon={Scale} label="Memory Saver"
        hint={unread ? READING : 'Releases the page of a tab idle for 10 minutes, or 5 minutes with Energy Saver on. Pinned tabs, the active tab, loading tabs, and tabs playing audio are not suspended.'}>
        <RowActions>
          <Switch label="Memory Saver" checked={settings?.memorySaver ?? false} disabled={unread}
            onChange={(event) => change('set_memory_saver', bridge.set_memory_saver(event.target.checked))} />
        </RowActions>
      </SettingRow>
      <Divider />
      <SettingRow icon={Leaf} label="Energy Saver"
        hint={unread ? READING : 'Lowers the Memory Saver idle threshold from 10 minutes to 5. Has no effect while Memory Saver is off.'}>
        <RowActions>
          <Switch label="Energy Saver" checked={settings?.energySaver ?? false} disabled={unread}
            onChange={(event) => change('set_energy_saver', bridge.set_energy_saver(event.target.checked))} />
        </RowActions>
      </SettingRow>
    </SettingsSectionBlock>
  );
}

export function AutofillSection({ settings, change }: PreferenceProps) {
  const unread = settings === null;
  let hint = READING;
  if (settings?.autofill === true) hint = "Reads a page's autocomplete attributes, input types, and field names, and shows a popover when a field is focused.";
  if (settings?.autofill === false) hint = 'Off. No fields are detected, no data is sent to the browser, and no popover is shown.';
  return (
    <SettingsSectionBlock id="autofill" title="Autofill" hint="Field detection on web pages. No values are read, stored, or filled in.">
      <SettingRow icon={RectangleEllipsis} label="Detect fillable fields" hint={hint}>
        <RowActions>
          <Switch label="Detect fillable fields" checked={settings?.autofill ?? true} disabled={unread}
            onChange={(event) => change('set_autofill', bridge.set_autofill(event.target.checked))} />
        </RowActions>
      </SettingRow>
    </SettingsSectionBlock>
  );
}

/** `folder`: undefined until read, null for the system's own Downloads folder. */
export function DownloadsSection({ folder, pick, clear }: { folder: string | null | undefined; pick: () => void; clear: () => void }) {
  let hint = READING;
  if (folder === null) hint = "Your system's Downloads folder.";
  else if (folder !== undefined) hint = folder;
  return (
    <SettingsSectionBlock id="downloads" title="Downloads" hint="Folder that downloads are saved to. Chosen by the browser, not by the page.">
      <SettingRow icon={Download} label="Save files to" hint={hint}>
        <RowActions>
          <Button variant="outline" type="button" onClick={pick}>Choose folder…</Button>
          <Button variant="outline" type="button" disabled={folder === null || folder === undefined} onClick={clear}>Use default</Button>
        </RowActions>
      </SettingRow>
    </SettingsSectionBlock>
  );
}
