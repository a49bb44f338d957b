import { CircleStop, Download as DownloadIcon, FolderOpen, ListX, Pause, Play, RotateCcw, type LucideIcon } from 'lucide-react';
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
import type { PageProps } from '../routes/page_props';
import { download_progress_fraction, download_progress_text, is_active_download } from './download_text';

/** This engine has no call to pause or resume a transfer. */
export const ENGINE_PAUSES_DOWNLOADS = false;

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

/** One action of a row: its own icon and its word, with the file named for assistive technology. */
function RowAction({ icon: Icon, text, label, tip, onClick }: { icon: LucideIcon; text: string; label: string; tip?: string; onClick(): void }) {
  return (
    <Button variant="quiet" type="button" className="dl-action" title={tip ?? text} aria-label={label} onClick={onClick}>
      <Icon size={14} aria-hidden="true" />
      <span className="dl-action-text">{text}</span>
    </Button>
  );
}

function DownloadRow({ download, actions, can_pause }: { download: Download; actions: RowActions; can_pause: boolean }) {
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
      <div className="dl-row-body">
        {download.state === 'done' ? (
          <button type="button" className="store-row-main" title={download.path} onClick={() => actions.open(download)}>{main}</button>
        ) : (
          <span className="store-row-main" title={download.path}>{main}</span>
        )}
        {started ? <DownloadProgress download={download} /> : null}
        {download.state === 'failed' && download.failure ? <span className="dl-failure">{download.failure}</span> : null}
      </div>
      <div className="dl-row-facts">
        <span className="store-row-when">{format_when(download.startedAt)}</span>
        <DownloadStateBadge state={download.state} />
      </div>
      <div className="dl-row-actions">
        {can_pause && started ? (
          <RowAction icon={Pause} text="Pause" label={`Pause ${n}`} onClick={() => actions.control(download, 'pause')} />
        ) : null}
        {can_pause && download.state === 'paused' ? (
          <RowAction icon={Play} text="Resume" label={`Resume ${n}`} onClick={() => actions.control(download, 'resume')} />
        ) : null}
        {is_active_download(download) ? (
          <RowAction icon={CircleStop} text="Cancel" label={`Cancel ${n}`} onClick={() => actions.control(download, 'cancel')} />
        ) : null}
        {download.state === 'failed' || download.state === 'cancelled' ? (
          <RowAction icon={RotateCcw} text="Retry" label={`Retry ${n}`} tip="Open the address again to download it" onClick={() => actions.retry(download)} />
        ) : null}
        {download.state === 'done' ? (
          <RowAction icon={FolderOpen} text="Show in folder" label={`Show ${n} in folder`} onClick={() => actions.reveal(download)} />
        ) : null}
        <RowAction icon={ListX} text="Remove" label={`Remove ${n} from this list`} tip="Remove from this list" onClick={() => actions.remove(download)} />
      </div>
    </li>
  );
}

/**
 * Every download record, newest first, with the actions its state allows. Pause and resume are
 * offered only where the engine can do them (`can_pause`, this engine's `ENGINE_PAUSES_DOWNLOADS`).
 */
export function DownloadsPage({ can_pause = ENGINE_PAUSES_DOWNLOADS }: Partial<PageProps> & { can_pause?: boolean }) {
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
    reveal: (download) => {
      set_notice(null);
      reveal_download(download.id).catch((failure: unknown) => set_notice(failure_text(failure)));
    },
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
              {newest_first.map((download) => <DownloadRow key={download.id} download={download} actions={actions} can_pause={can_pause} />)}
            </ul>
          </Surface>
        </>
      ) : null}
    </PageFrame>
  );
}
