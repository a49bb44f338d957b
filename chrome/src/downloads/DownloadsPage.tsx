import { Download as DownloadIcon, FolderOpen, Pause, Play, RotateCcw, X } from 'lucide-react';
import { useMemo, useState } from 'react';
import { create_tab, open_download, reveal_download, type DownloadAction } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { Download } from '../bridge/native_types';
import { Badge } from '../components/Badge';
import { Button } from '../components/Button';
import { Surface } from '../components/Surface';
import { format_when } from '../page_data/format_when';
import { use_download_list } from '../page_data/use_download_list';
import { EmptyState } from '../routes/EmptyState';
import { PageFrame } from '../routes/PageFrame';
import { download_progress_fraction, download_progress_text, is_active_download } from './download_text';

export const RETRY_NOTICE = 'Retrying reopens the address in a tab - downloads cannot be restarted in place yet.';

function failure_text(failure: unknown): string {
  return typeof failure === 'string' ? failure : failure instanceof Error ? failure.message : String(failure);
}

const BADGES: Record<Download['state'], { variant: string; text: string }> = {
  done: { variant: 'success', text: 'Done' },
  failed: { variant: 'warning', text: 'Failed' },
  paused: { variant: 'neutral', text: 'Paused' },
  cancelled: { variant: 'neutral', text: 'Cancelled' },
  running: { variant: 'neutral', text: 'Downloading' },
};

export function DownloadStateBadge({ state }: { state: Download['state'] }) {
  const badge = BADGES[state] ?? BADGES.running;
  return <Badge variant={badge.variant}>{badge.text}</Badge>;
}

export function DownloadProgress({ download }: { download: Download }) {
  const fraction = download_progress_fraction(download);
  return (
    <span className="dl-progress">
      {fraction !== null ? (
        <span className="dl-progress-track" role="progressbar" aria-valuemin={0} aria-valuemax={download.total!} aria-valuenow={download.received!}>
          <span className="dl-progress-fill" style={{ width: `${fraction * 100}%` }} />
        </span>
      ) : (
        <span className="dl-progress-track is-indeterminate" role="progressbar" aria-label="Downloading, length unknown" />
      )}
      <span className="dl-progress-text">{download_progress_text(download)}</span>
    </span>
  );
}

interface RowActions {
  open(download: Download): void;
  control(download: Download, action: DownloadAction): void;
  retry(download: Download): void;
  reveal(download: Download): void;
  remove(download: Download): void;
}

function DownloadRow({ download, actions }: { download: Download; actions: RowActions }) {
  const n = download.fileName;
  const started = download.state === 'running' && download.received !== null;
  const main = (
    <>
      <span className="store-row-title">{n}</span>
      <span className="store-row-url">{download.url}</span>
    </>
  );
  return (
    <li className="store-row dl-row">
      {download.state === 'done' ? (
        <button type="button" className="store-row-main" title={download.path} onClick={() => actions.open(download)}>{main}</button>
      ) : (
        <span className="store-row-main" title={download.path}>{main}</span>
      )}
      {started ? <DownloadProgress download={download} /> : null}
      {download.state === 'failed' && download.failure ? <span className="dl-failure">{download.failure}</span> : null}
      <span className="store-row-when">{format_when(download.startedAt)}</span>
      <DownloadStateBadge state={download.state} />
      {started ? (
        <Button variant="quiet" type="button" title="Pause" aria-label={`Pause ${n}`} onClick={() => actions.control(download, 'pause')}>
          <Pause size={14} aria-hidden="true" />
        </Button>
      ) : null}
      {download.state === 'paused' ? (
        <Button variant="quiet" type="button" title="Resume" aria-label={`Resume ${n}`} onClick={() => actions.control(download, 'resume')}>
          <Play size={14} aria-hidden="true" />
        </Button>
      ) : null}
      {is_active_download(download) ? (
        <Button variant="quiet" type="button" title="Cancel" aria-label={`Cancel ${n}`} onClick={() => actions.control(download, 'cancel')}>
          <X size={14} aria-hidden="true" />
        </Button>
      ) : null}
      {download.state === 'failed' || download.state === 'cancelled' ? (
        <Button variant="quiet" type="button" title="Open the address again to download it" aria-label={`Retry ${n}`} onClick={() => actions.retry(download)}>
          <RotateCcw size={14} aria-hidden="true" />
        </Button>
      ) : null}
      {download.state === 'done' ? (
        <Button variant="quiet" type="button" aria-label={`Show ${n} in folder`} onClick={() => actions.reveal(download)}>
          <FolderOpen size={14} aria-hidden="true" />
        </Button>
      ) : null}
      <Button variant="quiet" type="button" className="store-row-remove" aria-label={`Remove ${n} from this list`} onClick={() => actions.remove(download)}>
        <X size={14} aria-hidden="true" />
      </Button>
    </li>
  );
}

/** Every download record, newest first, with the actions its state allows. */
export function DownloadsPage() {
  const list = use_download_list();
  const [notice, set_notice] = useState<string | null>(null);
  const newest_first = useMemo(() => [...list.items].reverse(), [list.items]);
  const actions: RowActions = {
    open: (download) => {
      set_notice(null);
      open_download(download.id).catch((failure: unknown) => set_notice(failure_text(failure)));
    },
    control: (download, action) => {
      set_notice(null);
      list.control(download.id, action).catch((failure: unknown) => set_notice(failure_text(failure)));
    },
    retry: (download) => {
      set_notice(RETRY_NOTICE);
      create_tab(download.url).catch(log_failure('create_tab failed:'));
    },
    reveal: (download) => void reveal_download(download.id).catch(log_failure('reveal_download failed:')),
    remove: (download) => void list.remove(download.id).catch(log_failure('remove_download failed:')),
  };
  return (
    <PageFrame icon={DownloadIcon} title="Downloads" description="Files downloaded in this and previous sessions.">
      {list.loading && newest_first.length === 0 ? <p className="ip-section-hint">Loading…</p> : null}
      {list.error !== null ? <p className="ip-section-hint">{`Could not read downloads: ${list.error}`}</p> : null}
      {notice !== null ? <p className="ip-section-hint dl-notice">{notice}</p> : null}
      {!list.loading && list.error === null && newest_first.length === 0 ? (
        <EmptyState icon={DownloadIcon} title="No downloads yet"
          description="Files you download will be listed here. A download is recorded when it starts, so one that fails part-way still shows up rather than disappearing." />
      ) : null}
      {newest_first.length > 0 ? (
        <>
          <div className="ip-actions">
            <Button variant="outline" type="button" onClick={() => void list.clear().catch(log_failure('clear_downloads failed:'))}>Clear list</Button>
          </div>
          <Surface className="ip-card quorvane-texture">
            <ul className="store-list">
              {newest_first.map((download) => <DownloadRow key={download.id} download={download} actions={actions} />)}
            </ul>
          </Surface>
        </>
      ) : null}
    </PageFrame>
  );
}
