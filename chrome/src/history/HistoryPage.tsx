import { ArrowRight, Clock3, Link2, RotateCcwClock, X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { log_failure } from '../bridge/log_failure';
import type { HistoryEntry } from '../bridge/native_types';
import { Button } from '../components/Button';
import { SelectField } from '../components/SelectField';
import { Surface } from '../components/Surface';
import { TextField } from '../components/TextField';
import { format_when } from '../page_data/format_when';
import { use_history_list } from '../page_data/use_history_list';
import { EmptyState } from '../routes/EmptyState';
import { PageFrame } from '../routes/PageFrame';
import type { PageProps } from '../routes/page_props';
import {
  CLEAR_RANGES,
  clear_since,
  count_text,
  filter_entries,
  history_summary,
  journey_groups,
  timeline_groups,
  within_budget,
  type ClearRange,
} from './history_groups';

type HistoryView = 'timeline' | 'journeys';

/** Rows drawn at first and added each time the end of the list comes near, so a long history opens at once. */
export const ROW_BATCH = 150;

function HistoryRow({ entry, step, journeys, navigate, remove }: {
  entry: HistoryEntry;
  step: number;
  journeys: boolean;
  navigate: (text: string) => void;
  remove: (entry: HistoryEntry) => void;
}) {
  const title = entry.title || entry.url;
  return (
    <li className="store-row history-row">
      <span className="history-step" aria-hidden="true">{journeys ? step : <ArrowRight size={14} />}</span>
      <button type="button" className="store-row-main" title={entry.url} onClick={() => navigate(entry.url)}>
        <span className="store-row-title">{title}</span>
        <span className="store-row-url">{entry.url}</span>
        {journeys && entry.predecessor_id ? (
          <span className="history-provenance"><Link2 size={12} aria-hidden="true" /> followed from an earlier page</span>
        ) : null}
      </button>
      <span className="store-row-when">{format_when(entry.visited_at)}</span>
      <Button variant="quiet" type="button" className="store-row-remove" aria-label={`Remove from history: ${title}`} onClick={() => remove(entry)}>
        <X size={14} aria-hidden="true" />
      </Button>
    </li>
  );
}

export function HistoryPage({ navigate }: PageProps) {
  const history = use_history_list();
  const [search, set_search] = useState('');
  const [range, set_range] = useState<ClearRange>('day');
  const [view, set_view] = useState<HistoryView>('timeline');
  const [budget, set_budget] = useState(ROW_BATCH);
  const sentinel = useRef<HTMLDivElement>(null);

  const newest_first = useMemo(() => [...history.items].reverse(), [history.items]);
  const filtered = useMemo(() => filter_entries(newest_first, search), [newest_first, search]);
  const journeys = useMemo(() => journey_groups(filtered), [filtered]);
  const timeline = useMemo(() => (view === 'timeline' ? timeline_groups(filtered) : []), [filtered, view]);
  const summary = useMemo(() => history_summary(newest_first, journeys), [newest_first, journeys]);
  const groups = view === 'timeline' ? timeline : journeys;
  const shown = useMemo(() => within_budget(groups, budget), [groups, budget]);
  const more = shown.reduce((sum, group) => sum + group.entries.length, 0) < filtered.length;

  useEffect(() => set_budget(ROW_BATCH), [search, view]);
  useEffect(() => {
    const target = sentinel.current;
    if (!more || !target || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) set_budget((current) => current + ROW_BATCH * 2);
    }, { rootMargin: '0px 0px 800px 0px' });
    observer.observe(target);
    return () => observer.disconnect();
  }, [more, shown]);

  const range_label = CLEAR_RANGES.find((entry) => entry.value === range)!.label;
  const clear = () => {
    const since = clear_since(range, Date.now());
    (since === null ? history.clear() : history.clearSince(since)).catch(log_failure('clearing history failed:'));
  };
  const remove = (entry: HistoryEntry) => void history.remove(entry.url, entry.visited_at).catch(log_failure('remove_visit failed:'));

  return (
    <PageFrame icon={RotateCcwClock} title="History" description="Pages visited across all tabs and sessions.">
      {history.loading ? <p className="ip-section-hint">Loading…</p> : null}
      {history.error !== null ? <p className="ip-section-hint">{`Could not read history: ${history.error}`}</p> : null}
      {!history.loading && history.error === null && newest_first.length === 0 ? (
        <EmptyState icon={RotateCcwClock} title="No history yet"
          description="Pages you visit will appear here. Visits are recorded once a page commits, so a navigation that fails is not counted." />
      ) : null}
      {newest_first.length > 0 ? (
        <section className="ip-section history-section">
          <div className="history-summary" aria-label="History summary" role="group">
            <div><strong>{summary.visits}</strong><span>{summary.visits === 1 ? 'visit' : 'visits'}</span></div>
            <div><strong>{summary.sites}</strong><span>{summary.sites === 1 ? 'site' : 'sites'}</span></div>
            <div><strong>{summary.journeys}</strong><span>{summary.journeys === 1 ? 'journey' : 'journeys'}</span></div>
          </div>
          <div className="store-toolbar history-toolbar">
            <div className="history-view-toggle" role="tablist" aria-label="History view">
              <Button variant={view === 'timeline' ? 'solid' : 'quiet'} type="button" role="tab" aria-selected={view === 'timeline'}
                onClick={() => set_view('timeline')}><Clock3 size={14} aria-hidden="true" /> Timeline</Button>
              <Button variant={view === 'journeys' ? 'solid' : 'quiet'} type="button" role="tab" aria-selected={view === 'journeys'}
                onClick={() => set_view('journeys')}><Link2 size={14} aria-hidden="true" /> Journeys</Button>
            </div>
            <TextField className="store-search" label="Search history" placeholder="Search history" type="search" spellCheck={false}
              value={search} onChange={(event) => set_search(event.target.value)} />
            <SelectField label="Clear range" aria-label="How far back to clear" value={range}
              onChange={(event) => set_range(event.target.value as ClearRange)}>
              {CLEAR_RANGES.map((entry) => <option key={entry.value} value={entry.value}>{entry.label}</option>)}
            </SelectField>
            <Button variant="outline" type="button" title={`Clear ${range_label}`} onClick={clear}>{`Clear ${range_label}`}</Button>
          </div>
          {filtered.length === 0 ? (
            <p className="ip-section-hint">{`Nothing matches “${search.trim()}”. ${count_text(newest_first.length, 'visit is', 'visits are')} still here.`}</p>
          ) : (
            <div className="history-groups">
              {shown.map((group) => (
                <section key={group.key} className="history-group">
                  <div className="history-group-heading">
                    <div>
                      <h2>{view === 'timeline' ? group.heading : 'Browsing journey'}</h2>
                      {view === 'journeys' ? (
                        <span>{`${format_when(group.first_at)} to ${format_when(group.last_at)}`}</span>
                      ) : null}
                    </div>
                    <span>{count_text(group.total, 'page', 'pages')}</span>
                  </div>
                  <Surface className="ip-card quorvane-texture">
                    <ul className="store-list">
                      {group.entries.map((entry, index) => (
                        <HistoryRow key={`${entry.visit_id}:${entry.visited_at}:${index}`} entry={entry} step={index + 1}
                          journeys={view === 'journeys'} navigate={navigate} remove={remove} />
                      ))}
                    </ul>
                  </Surface>
                </section>
              ))}
              {more ? <div ref={sentinel} className="history-more" aria-hidden="true" /> : null}
            </div>
          )}
        </section>
      ) : null}
    </PageFrame>
  );
}
