import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { UpdateState, UpdateStatus } from '../../src/bridge/native_types';
import { UpdatesCard } from '../../src/settings/UpdatesCard';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

afterEach(() => {
  cleanup();
  remove_fake_bridge();
});

function state(status: UpdateStatus, more: Partial<UpdateState> = {}): UpdateState {
  return { currentVersion: '1.0.0-preview.9', channel: 'preview', autoCheck: true, checking: false, lastChecked: null, status, ...more };
}

const AVAILABLE: UpdateStatus = {
  kind: 'available', version: '1.1.0', notes: 'n', released: null, signed: true, installable: true, reboot: false,
};

async function show(first: UpdateState, answers: Record<string, unknown> = {}) {
  const bridge = install_fake_bridge('main', { get_update_state: first, ...answers });
  render(<UpdatesCard />);
  await screen.findByRole('status');
  return bridge;
}

const status_text = () => screen.getByRole('status').textContent;

describe('updates card', () => {
  it('holds a placeholder row until the state arrives, or the failure as its hint', async () => {
    install_fake_bridge('main', { get_update_state: () => { throw 'the store is gone'; } });
    render(<UpdatesCard />);
    expect(screen.getByText('Reading the update settings…')).toBeTruthy();
    await screen.findByText('the store is gone');
  });

  it.each([
    [{ kind: 'unknown' }, 'Nothing has been checked this session.'],
    [{ kind: 'upToDate' }, ' You are up to date.'],
    [{ ...AVAILABLE, released: '2026-11-02T12:00:00Z', reboot: true },
      ` Version 1.1.0 is available - published ${new Date('2026-11-02T12:00:00Z').toLocaleDateString(undefined, { year: 'numeric', month: 'long', day: 'numeric' })}. Applying it will ask you to restart the browser.`],
    [{ ...AVAILABLE, released: 'not a date', signed: false },
      ' Version 1.1.0 is available - published . That build is not signed, so this browser will not install it.'],
    [{ ...AVAILABLE, installable: false }, ' Version 1.1.0 is available. Automatic installation is not supported on this platform.'],
    [{ kind: 'notForThisPlatform', version: '2.0.0' }, 'Version 2.0.0 has been released, but there is no build for this computer yet.'],
    [{ kind: 'cannotInstall', version: '2.0.0' },
      'Version 2.0.0 has been released, but this copy of Quorvane is too old to update straight to it. It will need an intermediate release first.'],
    [{ kind: 'skipped', version: '1.1.0' }, 'Version 1.1.0 is available and you asked not to be told.'],
    [{ kind: 'failed', problem: 'unreachable', detail: 'could not read https://u/quorvane/manifest.json' },
      ' Could not reach the update service. could not read https://u/quorvane/manifest.json'],
    [{ kind: 'failed', problem: 'untrusted', detail: 'd' }, ' The update service could not be verified. d'],
    [{ kind: 'failed', problem: 'unreadable', detail: 'trailing characters at line 1 column 4' },
      ' The update service answered, but not with a release description. trailing characters at line 1 column 4'],
  ] as [UpdateStatus, string][])('status %j reads %j', async (status, line) => {
    await show(state(status));
    expect(status_text()).toBe(line);
    expect(screen.getByText('Quorvane 1.0.0-preview.9 · preview channel')).toBeTruthy();
  });

  it('offers install only for a signed, installable release while no check runs', async () => {
    const cases: [UpdateStatus, boolean, boolean][] = [
      [AVAILABLE, false, true],
      [{ ...AVAILABLE, signed: false }, false, false],
      [AVAILABLE, true, false],
    ];
    for (const [status, checking, enabled] of cases) {
      await show(state(status, { checking }));
      expect((screen.getByRole('button', { name: 'Install 1.1.0' }) as HTMLButtonElement).disabled).toBe(!enabled);
      expect((screen.getByRole('button', { name: 'Skip 1.1.0' }) as HTMLButtonElement).disabled).toBe(false);
      expect((screen.getByRole('button', { name: checking ? 'Checking…' : 'Check for updates' }) as HTMLButtonElement).disabled).toBe(checking);
      cleanup();
    }
  });

  it('runs each control with its arguments and shows the answered state', async () => {
    const bridge = await show(state(AVAILABLE), {
      check_for_updates: state({ kind: 'upToDate' }),
      skip_update_version: (args: Record<string, unknown>) => state({ kind: 'skipped', version: String(args.version) }),
      forget_skipped_update: state(AVAILABLE),
      set_update_auto_check: (args: Record<string, unknown>) => state(AVAILABLE, { autoCheck: Boolean(args.enabled) }),
    });
    fireEvent.click(screen.getByRole('button', { name: 'Skip 1.1.0' }));
    await screen.findByText('1.1.0 is skipped');
    fireEvent.click(screen.getByRole('button', { name: 'Forget' }));
    await screen.findByRole('button', { name: 'Install 1.1.0' });
    fireEvent.click(screen.getByLabelText('Check for updates automatically'));
    await waitFor(() => expect((screen.getByLabelText('Check for updates automatically') as HTMLInputElement).checked).toBe(false));
    fireEvent.click(screen.getByRole('button', { name: 'Check for updates' }));
    await waitFor(() => expect(status_text()).toBe(' You are up to date.'));
    expect(bridge.invoke.mock.calls.slice(1)).toEqual([
      ['skip_update_version', { version: '1.1.0' }],
      ['forget_skipped_update', {}],
      ['set_update_auto_check', { enabled: false }],
      ['check_for_updates', {}],
    ]);
  });

  it('shows a refusal under the status and keeps the last state', async () => {
    await show(state(AVAILABLE), { install_update: () => { throw 'artifact signature refused: the signature does not verify'; } });
    fireEvent.click(screen.getByRole('button', { name: 'Install 1.1.0' }));
    const note = await screen.findByText('artifact signature refused: the signature does not verify');
    expect(note.className).toBe('up-notes up-error');
    expect(screen.getByRole('button', { name: 'Install 1.1.0' })).toBeTruthy();
  });

  it('reads the state again when a check finishes', async () => {
    let current = state({ kind: 'unknown' }, { checking: true });
    const bridge = await show(current, { get_update_state: () => current });
    expect((screen.getByRole('button', { name: 'Checking…' }) as HTMLButtonElement).disabled).toBe(true);
    current = state(AVAILABLE);
    act(() => bridge.emit('update-changed'));
    await screen.findByRole('button', { name: 'Install 1.1.0' });
  });
});
