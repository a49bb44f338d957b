// The account page: the Mirravel ID sign-in status, the sign-in and its cancel, sign out, refresh.
import { Building2, Clock3, Crown, Earth, LogIn, LogOut, MapPin, ShieldCheck, UserRound, type LucideIcon } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { begin_login, cancel_login, sign_out } from '../bridge/chrome_command_bridge';
import type { AccountProfile, AccountStatus } from '../bridge/native_types';
import { Badge } from '../components/Badge';
import { Button } from '../components/Button';
import { Surface } from '../components/Surface';
import { Tooltip } from '../components/Tooltip';
import { PageFrame } from '../routes/PageFrame';
import { refresh_account_status } from './account_store';
import { use_account_status } from './use_account_status';

/** A script error's own message, else the action's fallback (command failures are plain texts). */
function failure_message(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

/** The name shown: the profile's display name, else the email, else "Mirravel ID". */
export function account_display_name(status: AccountStatus): string {
  return status.profile?.displayName || status.email || 'Mirravel ID';
}

function Fact({ icon: Icon, caption, value }: { icon: LucideIcon; caption: string; value: string }) {
  return (
    <div className="account-fact">
      <Icon size={15} aria-hidden="true" />
      <span className="account-fact-caption">{caption}</span>
      <strong>{value}</strong>
    </div>
  );
}

function Avatar({ profile }: { profile: AccountProfile | null }) {
  return (
    <div className="account-avatar-wrap">
      {profile?.avatarUrl ? (
        <img className="account-avatar" src={profile.avatarUrl} alt="" referrerPolicy="no-referrer" draggable={false} />
      ) : (
        <span className="account-avatar account-avatar-fallback">
          <UserRound size={29} aria-hidden="true" />
        </span>
      )}
      {profile?.tovPlus && (
        <span className="account-avatar-badge">
          <Tooltip content="Tov Plus">
            <Crown size={12} aria-label="Tov Plus" />
          </Tooltip>
        </span>
      )}
    </div>
  );
}

function ProfileCard({ status, busy, on_refresh, on_sign_out }: {
  status: AccountStatus;
  busy: boolean;
  on_refresh: () => void;
  on_sign_out: () => void;
}) {
  const profile = status.profile;
  const organization = profile?.organizationId && profile.organizationName ? profile : null;
  return (
    <Surface className="account-card account-profile-card quorvane-texture">
      <div className="account-profile-head">
        <Avatar profile={profile} />
        <div className="account-identity-copy">
          <span className="account-eyebrow">SIGNED IN WITH MIRRAVEL ID</span>
          <h2>{account_display_name(status)}</h2>
          {status.email && <span className="account-email">{status.email}</span>}
          {organization && (
            <span className="account-managed">
              This Mirravel ID is managed by <strong>{organization.organizationName}</strong>.
            </span>
          )}
        </div>
        {profile?.tovPlus && <Badge variant="neutral">Tov Plus</Badge>}
      </div>
      {organization && (
        <div className="account-organization">
          {organization.organizationLogoUrl ? (
            <img className="account-organization-logo" src={organization.organizationLogoUrl} alt="" referrerPolicy="no-referrer" draggable={false} />
          ) : (
            <Building2 size={18} aria-hidden="true" />
          )}
          <div className="account-organization-copy">
            <span className="account-fact-caption">Organization</span>
            <strong>{organization.organizationName}</strong>
          </div>
          {organization.role && <Badge variant="neutral">{organization.role}</Badge>}
        </div>
      )}
      <div className="account-facts">
        {profile?.country && <Fact icon={MapPin} caption="Country" value={profile.country} />}
        <Fact icon={ShieldCheck} caption="Account" value={profile?.deactivated ? 'Deactivated' : 'Active'} />
        {status.expiresAt !== null && <Fact icon={Clock3} caption="Session" value="Active" />}
      </div>
      <div className="account-footer">
        <p>Account restrictions and organization-managed settings will be available here later.</p>
        <div className="account-actions">
          <Button variant="outline" type="button" disabled={busy} onClick={on_refresh}>
            <Earth size={14} aria-hidden="true" /> Refresh details
          </Button>
          <Button variant="outline" type="button" disabled={busy} onClick={on_sign_out}>
            <LogOut size={14} aria-hidden="true" /> Sign out
          </Button>
        </div>
      </div>
    </Surface>
  );
}

function SignedOutCard({ busy, on_sign_in, on_cancel }: { busy: boolean; on_sign_in: () => void; on_cancel: () => void }) {
  return (
    <Surface className="account-card account-signed-out quorvane-texture">
      <span className="account-empty-icon">
        <UserRound size={25} aria-hidden="true" />
      </span>
      <span className="account-eyebrow">ONE ID, YOUR TOVSYSTEM</span>
      <h2>Sign in to Mirravel ID</h2>
      <p>
        Use your Brimcastle identity to connect this browser to the TovSystem. Sign-in stays in a Quorvane tab; Quorvane never reads your
        password or two-factor code.
      </p>
      <div className="account-actions">
        <Button variant="solid" type="button" disabled={busy} onClick={on_sign_in}>
          <LogIn size={14} aria-hidden="true" /> Sign in with Mirravel ID
        </Button>
        {busy && (
          <Button variant="outline" type="button" onClick={on_cancel}>
            Cancel
          </Button>
        )}
      </div>
    </Surface>
  );
}

export function AccountPage() {
  const status = use_account_status();
  const [busy, set_busy] = useState(false);
  const [message, set_message] = useState('');

  const sign_in = async () => {
    set_busy(true);
    set_message('Mirravel ID is opening in a new Quorvane tab.');
    try {
      await begin_login();
    } catch (failure) {
      set_busy(false);
      set_message(failure_message(failure, 'Could not start Mirravel ID sign-in.'));
    }
  };
  const cancel = async () => {
    try {
      await cancel_login();
      set_busy(false);
      set_message('Sign-in cancelled.');
    } catch (failure) {
      set_message(failure_message(failure, 'Could not cancel sign-in.'));
    }
  };
  const refresh = async () => {
    try {
      await refresh_account_status();
      set_message('Account details refreshed.');
    } catch (failure) {
      set_message(failure_message(failure, 'Could not refresh account details.'));
    }
  };
  const leave = async () => {
    set_busy(true);
    try {
      await sign_out();
      await refresh_account_status().catch(() => {});
      set_message('Signed out on this device.');
    } catch (failure) {
      await refresh_account_status().catch(() => {});
      set_message(failure_message(failure, 'Could not sign out.'));
    } finally {
      set_busy(false);
    }
  };

  let card: ReactNode;
  if (status === null) {
    card = (
      <Surface className="account-card quorvane-texture">
        <p className="account-loading">Checking your Mirravel ID session…</p>
      </Surface>
    );
  } else if (status.signedIn) {
    card = <ProfileCard status={status} busy={busy} on_refresh={() => void refresh()} on_sign_out={() => void leave()} />;
  } else {
    card = <SignedOutCard busy={busy} on_sign_in={() => void sign_in()} on_cancel={() => void cancel()} />;
  }

  return (
    <PageFrame icon={UserRound} title="Mirravel ID" description="Your Brimcastle identity across the TovSystem.">
      <section className="account-page-section" aria-live="polite">
        {card}
        {message && <p className="account-message">{message}</p>}
      </section>
    </PageFrame>
  );
}
