// The "whatsnew" page: the release notes built into the program. Opening it marks the notes seen and
// tells the rest of this window, so the menu's "New" note goes away at once.
import {
  Bookmark, Check, LayoutGrid, PanelsTopLeft, RectangleEllipsis, RotateCcwClock, Sparkles, UserRound, WandSparkles, Zap,
  type LucideIcon,
} from 'lucide-react';
import { useEffect, useState, type CSSProperties } from 'react';
import { announce_whats_new_seen } from '../account/use_whats_new_state';
import * as bridge from '../bridge/chrome_command_bridge';
import type { ReleaseNotes } from '../bridge/native_types';
import { Badge } from '../components/Badge';
import { Surface } from '../components/Surface';
import { failure_text } from '../page_data/use_command_list';
import { PageFrame } from '../routes/PageFrame';
import { release_date_text } from '../settings/UpdatesCard';

const SECTION_ICONS: Record<string, LucideIcon> = {
  sparkles: Sparkles,
  user: UserRound,
  history: RotateCcwClock,
  tabs: PanelsTopLeft,
  bookmark: Bookmark,
  form: RectangleEllipsis,
  zap: Zap,
  layout: LayoutGrid,
  wand: WandSparkles,
};

/** A section's icon by name; any other name shows the sparkles icon. */
export function section_icon(name: string): LucideIcon {
  return (Object.hasOwn(SECTION_ICONS, name) ? SECTION_ICONS[name] : undefined) ?? Sparkles;
}

/** The entrance delay of the card at `index`: 45 ms a card, the ninth and later at 360 ms. */
export function card_delay_ms(index: number): number {
  return Math.min(index, 8) * 45;
}

interface Loaded {
  notes: ReleaseNotes | null;
  updated: boolean;
  seen: string | null;
  error: string | null;
  loading: boolean;
}

export function WhatsNewPage() {
  const [loaded, set_loaded] = useState<Loaded>({ notes: null, updated: false, seen: null, error: null, loading: true });

  useEffect(() => {
    let mounted = true;
    Promise.all([bridge.whats_new_release(), bridge.whats_new_state()]).then(
      ([notes, state]) => {
        if (mounted) set_loaded({ notes, updated: state.updated, seen: state.seenVersion, error: null, loading: false });
      },
      (failure: unknown) => {
        if (mounted) set_loaded({ notes: null, updated: false, seen: null, error: failure_text(failure), loading: false });
      },
    );
    return () => { mounted = false; };
  }, []);

  const { notes, updated, seen, error, loading } = loaded;
  const is_new = notes !== null && seen !== notes.notesVersion;

  useEffect(() => {
    if (loading || error || !notes || seen === notes.notesVersion) return;
    bridge.mark_whats_new_seen().then(() => announce_whats_new_seen(), () => {});
  }, [loading, error, notes, seen]);

  const date = release_date_text(notes?.released);
  return (
    <PageFrame icon={Sparkles} title="What's New" description="What changed in the release you are running.">
      {loading ? <p className="wn-note">Reading release notes.</p> : null}
      {!loading && error ? <p className="wn-note wn-note-error">{error}</p> : null}
      {notes ? (
        <>
          <Surface as="section" className="wn-hero">
            <div className="wn-hero-glow" aria-hidden="true" />
            <div className="wn-hero-body">
              <div className="wn-hero-tags">
                <Badge variant="accent">{notes.version}</Badge>
                {is_new ? <Badge variant="success">New</Badge> : null}
                {updated && !is_new ? <Badge variant="neutral">Updated</Badge> : null}
                {date ? <span className="wn-hero-date">{date}</span> : null}
              </div>
              <h2 className="wn-hero-name">{notes.name}</h2>
              <p className="wn-hero-summary">{notes.summary}</p>
              {notes.patch ? (
                <p className="wn-patch-note">
                  {`${notes.version} has no user-facing changes. These notes describe ${notes.notesVersion}, and everything below was already in that release.`}
                </p>
              ) : null}
            </div>
          </Surface>
          <div className="wn-grid">
            {notes.sections.map((section, index) => {
              const Icon = section_icon(section.icon);
              return (
                <div key={`${index}-${section.title}`} className="wn-card-wrap"
                  style={{ animationDelay: `${card_delay_ms(index)}ms` } as CSSProperties}>
                  <Surface as="section" className="wn-card">
                    <header className="wn-card-head">
                      <span className="wn-card-mark"><Icon size={15} aria-hidden="true" /></span>
                      <h3 className="wn-card-title">{section.title}</h3>
                    </header>
                    <p className="wn-card-blurb">{section.blurb}</p>
                    <ul className="wn-list">
                      {section.items.map((item, item_index) => (
                        <li key={item_index} className="wn-item">
                          <Check className="wn-item-mark" size={13} strokeWidth={2.5} aria-hidden="true" />
                          <span>{item}</span>
                        </li>
                      ))}
                    </ul>
                  </Surface>
                </div>
              );
            })}
          </div>
          <p className="wn-footnote">
            {seen !== null ? `Notes for ${seen} were the last ones read.` : 'This installation has not shown release notes before.'}
          </p>
        </>
      ) : null}
    </PageFrame>
  );
}
