import { Check, Download as DownloadIcon, TriangleAlert, X } from 'lucide-react';
import { useEffect, useMemo, useState, type KeyboardEvent } from 'react';
import type { Download } from '../bridge/native_types';
import { Button } from '../components/Button';
import {
  download_detail_text,
  download_progress_fraction,
  is_active_download,
  shelf_downloads,
} from './download_text';

export interface DownloadChipsProps {
  /** The downloads that are not dismissed, oldest first. */
  downloads: readonly Download[];
  now: number;
  open_downloads(): void;
  dismiss(id: number): void;
}

function ChipIcon({ download }: { download: Download }) {
  if (download.state === 'failed') return <TriangleAlert className="dl-chip-icon" size={13} aria-hidden="true" />;
  if (download.state === 'done') return <Check className="dl-chip-icon" size={13} aria-hidden="true" />;
  return <DownloadIcon className="dl-chip-icon" size={13} aria-hidden="true" />;
}

function Chip({ download, open_downloads, dismiss }: { download: Download; open_downloads(): void; dismiss(id: number): void }) {
  const detail = download_detail_text(download);
  const active = is_active_download(download);
  const fraction = active ? download_progress_fraction(download) : null;
  const on_dismiss_key = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    event.stopPropagation();
    dismiss(download.id);
  };
  return (
    <button type="button" className={download.state === 'failed' ? 'dl-chip is-failed' : 'dl-chip'} title={`${download.fileName} - ${detail}`}
      aria-label={`${download.fileName}: ${detail}. Show downloads.`} onClick={open_downloads}>
      <ChipIcon download={download} />
      <span className="dl-chip-copy">
        <span className="dl-chip-name">{download.fileName}</span>
        <span className="dl-chip-detail">{detail}</span>
      </span>
      {fraction !== null ? (
        <span className="dl-chip-bar"><span className="dl-chip-bar-fill" style={{ width: `${fraction * 100}%` }} /></span>
      ) : null}
      {active ? null : (
        <span className="dl-chip-close" role="button" tabIndex={0} aria-label={`Dismiss ${download.fileName}`}
          onClick={(event) => { event.stopPropagation(); dismiss(download.id); }} onKeyDown={on_dismiss_key}>
          <X size={12} aria-hidden="true" />
        </span>
      )}
    </button>
  );
}

/** The toolbar's shelf of downloads: running and paused ones, and those finished in the last 8 seconds. */
export function DownloadChips({ downloads, now, open_downloads, dismiss }: DownloadChipsProps) {
  const { chips, more } = useMemo(() => shelf_downloads(downloads, now), [downloads, now]);
  if (chips.length === 0) return null;
  return (
    <div className="dl-shelf" data-no-drag="">
      {chips.map((download) => <Chip key={download.id} download={download} open_downloads={open_downloads} dismiss={dismiss} />)}
      {more > 0 ? <Button variant="quiet" type="button" className="dl-more" onClick={open_downloads}>{`+${more} more`}</Button> : null}
    </div>
  );
}

/** The shelf with its window's dismissed downloads and the 1-second clock, which runs only while a download is shown. */
export function DownloadShelf({ downloads, open_route }: { downloads: readonly Download[]; open_route(route: string): void }) {
  const [dismissed, set_dismissed] = useState<ReadonlySet<number>>(() => new Set());
  const [now, set_now] = useState(() => Date.now());
  const shown = useMemo(() => downloads.filter((download) => !dismissed.has(download.id)), [downloads, dismissed]);
  const ticking = shown.length > 0;
  useEffect(() => {
    if (!ticking) return undefined;
    set_now(Date.now());
    const timer = window.setInterval(() => set_now(Date.now()), 1000);
    return () => window.clearInterval(timer);
  }, [ticking]);
  return (
    <DownloadChips downloads={shown} now={now} open_downloads={() => open_route('downloads')}
      dismiss={(id) => set_dismissed((before) => new Set(before).add(id))} />
  );
}
