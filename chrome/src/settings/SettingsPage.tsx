import { Settings } from 'lucide-react';
import { useEffect, useRef, useState, type RefObject } from 'react';
import { class_names } from '../components/class_names';
import type { PageProps } from '../routes/page_props';
import { PageFrame } from '../routes/PageFrame';
import { AboutSection, AccountSection, BrowserPagesSection, PrivacySection, SitePermissionsSection } from './InfoSections';
import { AppearanceSection, AutofillSection, BrowsingSection, DownloadsSection, PerformanceSection } from './PreferenceSections';
import { first_visible_section, SETTINGS_SECTIONS } from './settings_choices';
import { use_download_folder, use_settings_state } from './use_settings_state';
import { use_site_permission_overview } from './use_site_permission_overview';

const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)';

/** How long a navigation click's scroll keeps the clicked entry highlighted at most. */
const CLICK_SCROLL_MS = 1200;

/**
 * Highlights the first section that is inside the band from 20 % to 30 % down the viewport, except
 * while the scroll started by a navigation click is under way (`click_until` holds its end time).
 */
function use_section_highlight(set_active: (id: string) => void, click_until: RefObject<number>) {
  useEffect(() => {
    if (typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (performance.now() < click_until.current) return;
        const visible = new Set(entries.filter((entry) => entry.isIntersecting).map((entry) => entry.target.id.replace(/^settings-/, '')));
        const first = first_visible_section(visible);
        if (first !== null) set_active(first);
      },
      { rootMargin: '-20% 0px -70% 0px' },
    );
    for (const section of SETTINGS_SECTIONS) {
      const element = document.getElementById(`settings-${section.id}`);
      if (element) observer.observe(element);
    }
    return () => observer.disconnect();
  }, [set_active, click_until]);
}

export function SettingsPage({ openRoute }: PageProps) {
  const [active, set_active] = useState('appearance');
  const { settings, change } = use_settings_state();
  const downloads = use_download_folder();
  const permissions = use_site_permission_overview();
  const click_until = useRef(0);
  use_section_highlight(set_active, click_until);

  function show_section(id: string): void {
    set_active(id);
    click_until.current = performance.now() + CLICK_SCROLL_MS;
    const reduced = typeof window.matchMedia === 'function' && window.matchMedia(REDUCED_MOTION_QUERY).matches;
    document.getElementById(`settings-${id}`)?.scrollIntoView({ block: 'start', behavior: reduced ? 'auto' : 'smooth' });
  }

  return (
    <PageFrame icon={Settings} title="Settings" description="Browser settings." wide>
      <aside className="ip-settings-nav quorvane-texture">
        <nav className="ip-nav" aria-label="Settings sections">
          {SETTINGS_SECTIONS.map(({ id, label, icon: Icon }) => (
            <button key={id} type="button" className={class_names('ip-nav-item', id === active && 'ip-nav-item-active')}
              aria-current={id === active ? 'true' : undefined} onClick={() => show_section(id)}>
              <Icon size={15} aria-hidden="true" />
              <span className="ip-nav-label">{label}</span>
            </button>
          ))}
        </nav>
      </aside>
      <AppearanceSection settings={settings} change={change} />
      <BrowsingSection settings={settings} change={change} />
      <PerformanceSection settings={settings} change={change} />
      <AutofillSection settings={settings} change={change} />
      <DownloadsSection folder={downloads.folder} pick={() => void downloads.pick()} clear={() => void downloads.clear()} />
      <BrowserPagesSection openRoute={openRoute} />
      <SitePermissionsSection overview={permissions.overview} reset={(origin) => void permissions.reset(origin)}
        reset_all={() => void permissions.reset_all()} />
      <PrivacySection />
      <AccountSection />
      <AboutSection openRoute={openRoute} />
    </PageFrame>
  );
}
