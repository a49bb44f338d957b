import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AccountStatus } from '../../src/bridge/native_types';
import { install_fake_bridge, remove_fake_bridge, type FakeAnswer } from './fake_bridge';

const SIGNED_OUT: AccountStatus = { signedIn: false, userId: null, email: null, expiresAt: null, profile: null };
const ADA: AccountStatus = {
  signedIn: true,
  userId: 'user-1',
  email: 'ada@example.com',
  expiresAt: 1_900_000_000,
  profile: {
    displayName: 'Ada Lovelace',
    avatarUrl: null,
    country: 'NL',
    tovPlus: true,
    deactivated: false,
    organizationName: 'Acme Works',
    organizationLogoUrl: null,
    role: 'owner',
    organizationId: 'org-1',
  },
};

// Each test gets a document of its own: the account store is started once per document.
beforeEach(() => {
  vi.resetModules();
});
afterEach(() => {
  cleanup();
  remove_fake_bridge();
});

async function open_page(answers: Record<string, FakeAnswer>) {
  const bridge = install_fake_bridge('main', answers);
  const { AccountPage } = await import('../../src/account/AccountPage');
  render(<AccountPage />);
  return bridge;
}

describe('account page', () => {
  it('shows only the loading card until the first status arrives', async () => {
    let answer: (status: AccountStatus) => void = () => {};
    await open_page({ account_status: () => new Promise<AccountStatus>((resolve) => (answer = resolve)) });
    expect(screen.getByText('Checking your Mirravel ID session…')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
    await act(async () => answer(SIGNED_OUT));
    expect(screen.getByRole('heading', { name: 'Sign in to Mirravel ID' })).toBeTruthy();
  });

  it('signs in: busy with Cancel until cancelled, and shows the profile when the result event arrives', async () => {
    let status = SIGNED_OUT;
    const bridge = await open_page({ account_status: () => status, begin_login: null, cancel_login: null });
    const sign_in = await screen.findByRole('button', { name: 'Sign in with Mirravel ID' });
    fireEvent.click(sign_in);
    await screen.findByText('Mirravel ID is opening in a new Quorvane tab.');
    expect((sign_in as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await screen.findByText('Sign-in cancelled.');
    expect(screen.queryByRole('button', { name: 'Cancel' })).toBeNull();
    expect(bridge.sent()).toEqual(['account_status', 'begin_login', 'cancel_login']);

    status = ADA;
    await act(async () => bridge.emit('mirravel-id-auth-result', { success: true, message: null }));
    await screen.findByRole('heading', { name: 'Ada Lovelace' });
    expect(screen.getByText('ada@example.com')).toBeTruthy();
    expect(screen.getByText('This Mirravel ID is managed by', { exact: false }).textContent).toBe(
      'This Mirravel ID is managed by Acme Works.',
    );
    expect(screen.getByText('owner')).toBeTruthy();
    expect(screen.getAllByText('Tov Plus').length).toBeGreaterThan(0);
    expect(screen.getByText('NL')).toBeTruthy();
  });

  it('a failed begin_login shows its fallback text and clears busy', async () => {
    await open_page({
      account_status: SIGNED_OUT,
      begin_login: () => {
        throw 'Could not open Mirravel ID in a Quorvane tab: x';
      },
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Sign in with Mirravel ID' }));
    await screen.findByText('Could not start Mirravel ID sign-in.');
    expect(screen.queryByRole('button', { name: 'Cancel' })).toBeNull();
  });

  it('signs out and reads the status again, also when sign out fails', async () => {
    let status: AccountStatus = ADA;
    let fail = false;
    const bridge = await open_page({
      account_status: () => status,
      sign_out: () => {
        if (fail) throw 'Could not sign out of Mirravel ID.';
        status = SIGNED_OUT;
        return null;
      },
    });
    fail = true;
    fireEvent.click(await screen.findByRole('button', { name: 'Sign out' }));
    await screen.findByText('Could not sign out.');
    expect(bridge.sent()).toEqual(['account_status', 'sign_out', 'account_status']);
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await screen.findByText('Signed out on this device.');
    await screen.findByRole('heading', { name: 'Sign in to Mirravel ID' });
  });

  it('a profile-less status shows the email, an active account and no organization', async () => {
    await open_page({ account_status: { ...ADA, profile: null, expiresAt: null } });
    await screen.findByRole('heading', { name: 'ada@example.com' });
    expect(screen.getByText('Active')).toBeTruthy(); // the account fact; no session fact without expiresAt
    expect(screen.queryByText('Organization')).toBeNull();
    expect(screen.queryByText('Tov Plus')).toBeNull();
  });

  it('an organization name without its id shows no organization block', async () => {
    await open_page({ account_status: { ...ADA, profile: { ...ADA.profile!, organizationId: null } } });
    await screen.findByRole('heading', { name: 'Ada Lovelace' });
    expect(screen.queryByText('Organization')).toBeNull();
    expect(screen.queryByText('This Mirravel ID is managed by', { exact: false })).toBeNull();
  });

  it('refresh reports a failed read with its fallback text', async () => {
    let fail = false;
    await open_page({
      account_status: () => {
        if (fail) throw 'Could not read the Mirravel ID session';
        return ADA;
      },
    });
    const refresh = await screen.findByRole('button', { name: 'Refresh details' });
    fireEvent.click(refresh);
    await screen.findByText('Account details refreshed.');
    fail = true;
    vi.spyOn(console, 'error').mockImplementation(() => {});
    fireEvent.click(refresh);
    await waitFor(() => expect(screen.getByText('Could not refresh account details.')).toBeTruthy());
    expect(screen.getByRole('heading', { name: 'Ada Lovelace' })).toBeTruthy();
  });
});
