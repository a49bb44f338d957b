import { ArrowUpRight, Palette, Search, Settings2, Sparkles } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type FormEvent } from 'react';
import * as bridge from '../bridge/chrome_command_bridge';
import type { HistoryEntry } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { CreditLine } from '../routes/CreditLine';
import { page_facts } from '../routes/page_facts';
import type { PageProps } from '../routes/page_props';
import { brand_mark_for_theme } from '../theme/brand_mark';
import { use_effective_theme } from '../theme/use_effective_theme';
import {
  BROWSER_PAGES_KEY,
  LAYOUT_KEY,
  LAYOUTS,
  RECENTS_KEY,
  store,
  stored_layout,
  stored_switch,
  WELCOME_KEY,
  type NewTabLayout,
} from './newtab_storage';
import { recent_site_tiles } from './recent_site_tiles';

const BROWSER_PAGE_TILES = (['history', 'bookmarks', 'downloads', 'settings'] as const).map((route) => ({
  ...page_facts(route),
  route_text: `quorvane//${route}`,
}));

export const RECENT_LIMIT = 8;

/** A stored on/off choice of the page. */
function use_stored_switch(key: string) {
  const [on, set_on] = useState(() => stored_switch(key));
  const change = (value: boolean) => {
    set_on(value);
    store(key, String(value));
  };
  return [on, change, set_on] as const;
}

export function NewTabPage({ navigate, openRoute }: PageProps) {
  const theme = use_effective_theme();
  const [text, set_text] = useState('');
  const [entries, set_entries] = useState<HistoryEntry[]>([]);
  const [layout, set_layout] = useState<NewTabLayout>(stored_layout);
  const [panel_open, set_panel_open] = useState(false);
  const [recents, change_recents, take_recents_setting] = use_stored_switch(RECENTS_KEY);
  const [pages, change_pages] = use_stored_switch(BROWSER_PAGES_KEY);
  const [welcome, change_welcome] = use_stored_switch(WELCOME_KEY);
  const search_ref = useRef<HTMLInputElement>(null);

  // Typing right after a new tab opens goes into this field, unless an address edit already holds the
  // keys (Ctrl+T and "+" start one for the new tab before its page shows): taking the focus from it
  // would end that edit and lose what was typed.
  useEffect(() => {
    if (document.activeElement?.getAttribute('role') === 'combobox') return;
    search_ref.current?.focus();
  }, []);

  useEffect(() => {
    let mounted = true;
    bridge.get_browser_settings().then(
      (settings) => {
        if (mounted && typeof settings?.newTabRecents === 'boolean') take_recents_setting(settings.newTabRecents);
      },
      () => {},
    );
    return () => {
      mounted = false;
    };
  }, [take_recents_setting]);

  useEffect(() => {
    if (!recents) return;
    let mounted = true;
    bridge.recent_pages(RECENT_LIMIT).then(
      (answer) => {
        if (mounted) set_entries(Array.isArray(answer) ? answer : []);
      },
      () => {},
    );
    return () => {
      mounted = false;
    };
  }, [recents]);

  const tiles = useMemo(() => recent_site_tiles(entries), [entries]);

  function submit(event: FormEvent): void {
    event.preventDefault();
    if (text.trim() === '') return;
    navigate(text);
    set_text('');
  }

  function choose_layout(value: NewTabLayout): void {
    set_layout(value);
    store(LAYOUT_KEY, value);
  }

  return (
    <div className={class_names('ip-page ip-page-center ntp-page-shell', `ntp-style-${layout}`)}>
      <div className="ntp">
        <header className="ntp-hero">
          {welcome ? (
            <>
              <img className="ntp-mark" src={brand_mark_for_theme(theme)} alt="" draggable={false} width={44} height={44} />
              <p className="zv-eyebrow ntp-eyebrow">Quorvane</p>
              <h1 className="ntp-title">Where to?</h1>
              <p className="ntp-kicker"><Sparkles size={14} aria-hidden="true" /> Make the web yours</p>
            </>
          ) : null}
          <form className="ntp-search" role="search" onSubmit={submit}>
            <Search className="ntp-search-icon" size={16} aria-hidden="true" />
            <input ref={search_ref} className="ntp-search-input" type="text" value={text}
              placeholder="Search the web or enter an address" aria-label="Search the web or enter an address"
              spellCheck={false} autoComplete="off" onChange={(event) => set_text(event.target.value)} />
          </form>
        </header>
        {panel_open ? (
          <div className="ntp-customization-panel" aria-label="New Tab customization" role="region">
            <div className="ntp-style-picker" role="group" aria-label="New Tab layout">
              <span className="ntp-style-label"><Palette size={14} aria-hidden="true" /> Layout</span>
              {LAYOUTS.map((option) => (
                <button key={option.value} type="button" className={class_names(option.value === layout && 'is-active')}
                  aria-pressed={option.value === layout} onClick={() => choose_layout(option.value)}>
                  {option.label}
                </button>
              ))}
            </div>
            <div className="ntp-section-options">
              <label><input type="checkbox" checked={welcome} onChange={(event) => change_welcome(event.target.checked)} /> Welcome header</label>
              <label><input type="checkbox" checked={recents} onChange={(event) => change_recents(event.target.checked)} /> Recent sites</label>
              <label><input type="checkbox" checked={pages} onChange={(event) => change_pages(event.target.checked)} /> Browser pages</label>
            </div>
          </div>
        ) : null}
        <div className="ntp-body">
          {recents && tiles.length > 0 ? (
            <section className="ntp-section">
              <h2 className="ntp-section-title">Pick up where you left off</h2>
              <div className="ntp-recents">
                {tiles.map((tile) => (
                  <button key={tile.host} type="button" className="ntp-recent quorvane-texture"
                    title={tile.entry.title || tile.entry.url} onClick={() => navigate(tile.entry.url)}>
                    <span className="ntp-recent-mark" aria-hidden="true">{tile.monogram}</span>
                    <span className="ntp-recent-text">
                      <span className="ntp-recent-title">{tile.entry.title || tile.host}</span>
                      <span className="ntp-recent-host">{tile.host}</span>
                    </span>
                    <ArrowUpRight className="ntp-recent-arrow" size={16} aria-hidden="true" />
                  </button>
                ))}
              </div>
            </section>
          ) : null}
          {pages ? (
            <section className="ntp-section">
              <h2 className="ntp-section-title">Browser pages</h2>
              <div className="ntp-pages">
                {BROWSER_PAGE_TILES.map(({ name, title, icon: Icon, route_text }) => (
                  <button key={name} type="button" className="ntp-page quorvane-texture" onClick={() => openRoute(name)}>
                    <Icon className="ntp-page-icon" size={18} aria-hidden="true" />
                    <span className="ntp-page-title">{title}</span>
                    <span className="ntp-code ntp-page-route">{route_text}</span>
                  </button>
                ))}
              </div>
            </section>
          ) : null}
        </div>
        <button type="button" className="ntp-customize" aria-expanded={panel_open} onClick={() => set_panel_open((open) => !open)}>
          <Settings2 size={14} aria-hidden="true" /> Customize New Tab
        </button>
        <CreditLine />
      </div>
    </div>
  );
}
