// The last card of the About section: version and channel, the last check's outcome, and the updater's
// controls. All update work is native; the card shows each answered state.
import { Check, Download, RefreshCw, TriangleAlert } from 'lucide-react';
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import * as bridge from '../bridge/chrome_command_bridge';
import type { UpdateState, UpdateStatus } from '../bridge/native_types';
import { listen_event } from '../bridge/platform';
import { Button } from '../components/Button';
import { Divider } from '../components/Divider';
import { Surface } from '../components/Surface';
import { Switch } from '../components/Switch';
import { failure_text } from '../page_data/use_command_list';
import { RowActions, SettingRow } from './SettingRow';

export const UPDATE_CHANGED_EVENT = 'update-changed';

const ICON = { size: 13, strokeWidth: 2, 'aria-hidden': true } as const;

/** The release date in the user's locale ("October 23, 2026"); empty when missing or unreadable. */
export function release_date_text(released: string | null | undefined): string {
  if (!released) return '';
  const date = new Date(released);
  if (Number.isNaN(date.getTime())) return '';
  return date.toLocaleDateString(undefined, { year: 'numeric', month: 'long', day: 'numeric' });
}

const FAILURE_SENTENCES: Record<string, string> = {
  unreachable: 'Could not reach the update service.',
  untrusted: 'The update service could not be verified.',
};

/** The status line's content for one status. */
export function status_line(status: UpdateStatus): ReactNode {
  switch (status.kind) {
    case 'unknown':
      return 'Nothing has been checked this session.';
    case 'upToDate':
      return <><Check {...ICON} />{' You are up to date.'}</>;
    case 'available': {
      const date = status.released ? ` - published ${release_date_text(status.released)}` : '';
      return (
        <>
          <Download {...ICON} />{' Version'} <strong>{status.version}</strong>{` is available${date}.`}
          {status.reboot ? ' Applying it will ask you to restart the browser.' : null}
          {!status.signed ? ' That build is not signed, so this browser will not install it.' : null}
          {status.signed && !status.installable ? ' Automatic installation is not supported on this platform.' : null}
        </>
      );
    }
    case 'notForThisPlatform':
      return `Version ${status.version} has been released, but there is no build for this computer yet.`;
    case 'cannotInstall':
      return `Version ${status.version} has been released, but this copy of Quorvane is too old to update straight to it. It will need an intermediate release first.`;
    case 'skipped':
      return `Version ${status.version} is available and you asked not to be told.`;
    case 'failed':
      return (
        <>
          <TriangleAlert {...ICON} />{' '}
          {FAILURE_SENTENCES[status.problem] ?? 'The update service answered, but not with a release description.'}
          {' '}<span className="up-detail">{status.detail}</span>
        </>
      );
  }
}

export function UpdatesCard() {
  const [state, set_state] = useState<UpdateState | null>(null);
  const [error, set_error] = useState<string | null>(null);

  useEffect(() => {
    bridge.get_update_state().then(set_state, (failure: unknown) => set_error(failure_text(failure)));
    return listen_event(UPDATE_CHANGED_EVENT, () => {
      bridge.get_update_state().then(set_state, (failure: unknown) => console.error('get_update_state failed:', failure));
    });
  }, []);

  const run = useCallback((action: () => Promise<UpdateState | null>) => {
    set_error(null);
    action().then(
      (answer) => { if (answer) set_state(answer); },
      (failure: unknown) => set_error(failure_text(failure)),
    );
  }, []);

  if (!state) {
    return (
      <Surface className="ip-card quorvane-texture">
        <SettingRow icon={Download} label="Updates" hint={error ?? 'Reading the update settings…'} />
      </Surface>
    );
  }

  const status = state.status;
  const version = 'version' in status ? status.version : '';
  return (
    <Surface className="ip-card quorvane-texture">
      <SettingRow icon={Download} label="Updates" hint={`Quorvane ${state.currentVersion} · ${state.channel} channel`}>
        <RowActions>
          <Button variant="outline" type="button" disabled={state.checking} onClick={() => run(bridge.check_for_updates)}>
            <RefreshCw size={14} aria-hidden="true" />
            {state.checking ? 'Checking…' : 'Check for updates'}
          </Button>
        </RowActions>
      </SettingRow>
      <p className="up-status" role="status">{status_line(status)}</p>
      {error ? <p className="up-notes up-error">{error}</p> : null}
      <Divider />
      <SettingRow label="Check automatically"
        hint="Checks for a new release at most once a day. Downloads and installs only when requested.">
        <RowActions>
          <Switch label="Check for updates automatically" checked={state.autoCheck}
            onChange={(event) => run(() => bridge.set_update_auto_check(event.target.checked))} />
        </RowActions>
      </SettingRow>
      {status.kind === 'available' ? (
        <>
          <Divider />
          <SettingRow label="Skip this version" hint={`Hides version ${version} from update checks. Later releases are still offered.`}>
            <RowActions>
              <Button variant="outline" type="button" disabled={!status.signed || !status.installable || state.checking}
                onClick={() => run(bridge.install_update)}>
                <Download size={14} aria-hidden="true" />
                {`Install ${version}`}
              </Button>
              <Button variant="quiet" type="button" onClick={() => run(() => bridge.skip_update_version(version))}>
                {`Skip ${version}`}
              </Button>
            </RowActions>
          </SettingRow>
        </>
      ) : null}
      {status.kind === 'skipped' ? (
        <>
          <Divider />
          <SettingRow label={`${version} is skipped`} hint={`Version ${version} is skipped. Later releases are still offered.`}>
            <RowActions>
              <Button variant="quiet" type="button" onClick={() => run(bridge.forget_skipped_update)}>Forget</Button>
            </RowActions>
          </SettingRow>
        </>
      ) : null}
    </Surface>
  );
}
