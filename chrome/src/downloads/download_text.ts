// The texts and figures of a download that the chips and the Downloads page both show.
import type { Download } from '../bridge/native_types';

/** How long a finished download stays on the shelf. */
export const FINISHED_SHELF_MS = 8000;
/** The most chips the shelf draws; the rest are counted on a button. */
export const MAX_CHIPS = 2;

export function is_active_download(download: Pick<Download, 'state'>): boolean {
  return download.state === 'running' || download.state === 'paused';
}

export function finished_recently(download: Pick<Download, 'finishedAt'>, now: number): boolean {
  return download.finishedAt !== null && now - download.finishedAt < FINISHED_SHELF_MS;
}

const UNITS = ['KB', 'MB', 'GB', 'TB'] as const;

export function format_byte_size(n: number): string {
  if (!Number.isFinite(n) || n < 0) return '';
  if (n < 1024) return `${n} B`;
  let value = n / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const shown = value >= 10 ? String(Math.round(value)) : value.toFixed(1);
  return `${shown} ${UNITS[unit]}`;
}

export function format_time_left(remaining: number, speed: number): string {
  if (!(speed > 0) || !Number.isFinite(remaining) || remaining < 0) return '';
  const seconds = Math.floor(remaining / speed + 0.5);
  if (seconds < 60) return `${seconds}s left`;
  if (seconds < 3600) return `${Math.floor(seconds / 60 + 0.5)} min left`;
  return `${(seconds / 3600).toFixed(1)} h left`;
}

export function download_progress_fraction(download: Pick<Download, 'received' | 'total'>): number | null {
  if (download.received === null || download.total === null || !(download.total > 0)) return null;
  return Math.min(1, download.received / download.total);
}

const DOT = ' \u00b7 ';

export function download_detail_text(download: Pick<Download, 'state' | 'received' | 'total' | 'speed' | 'failure'>): string {
  switch (download.state) {
    case 'paused': return 'Paused';
    case 'done': return 'Done';
    case 'cancelled': return 'Cancelled';
    case 'failed': return download.failure ?? 'Failed';
    default: break;
  }
  const { received, total, speed } = download;
  if (received === null) return 'Starting…';
  let text = total !== null && total > 0 ? `${format_byte_size(received)} of ${format_byte_size(total)}` : format_byte_size(received);
  if (speed !== null && speed > 0) text += `${DOT}${format_byte_size(speed)}/s`;
  if (total !== null && total > 0 && speed !== null && speed > 0) text += `${DOT}${format_time_left(total - received, speed)}`;
  return text;
}

/** The progress line of the Downloads page for a running download with a known received size. */
export function download_progress_text(download: Pick<Download, 'received' | 'total' | 'speed'>): string {
  const received = download.received ?? 0;
  const fraction = download_progress_fraction(download);
  let text = fraction !== null ? `${format_byte_size(received)} of ${format_byte_size(download.total!)}` : `${format_byte_size(received)} downloaded`;
  const speed = download.speed ?? 0;
  if (speed > 0) text += `${DOT}${format_byte_size(speed)}/s`;
  if (fraction !== null && speed > 0) text += `${DOT}${format_time_left(download.total! - received, speed)}`;
  return text;
}

/** The shelf's chips (the oldest qualifying downloads first) and how many more qualify. */
export function shelf_downloads(downloads: readonly Download[], now: number): { chips: Download[]; more: number } {
  const qualifying = downloads.filter((download) => is_active_download(download) || finished_recently(download, now));
  return { chips: qualifying.slice(0, MAX_CHIPS), more: Math.max(0, qualifying.length - MAX_CHIPS) };
}
