// The sections that show facts and other stores: browser pages, site decisions, private windows,
// the sign-in summary and the about card.
import { EyeOff, ShieldCheck } from 'lucide-react';
import { Fragment } from 'react';
import { decision_word } from '../address/site_permission_summary';
import { use_account_status } from '../account/use_account_status';
import { use_whats_new_state } from '../account/use_whats_new_state';
import * as bridge from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { AccountStatus } from '../bridge/native_types';
import { Badge } from '../components/Badge';
import { Button } from '../components/Button';
import { Divider } from '../components/Divider';
import { PAGE_FACTS } from '../routes/page_facts';
import { brand_mark_for_theme } from '../theme/brand_mark';
import { use_effective_theme } from '../theme/use_effective_theme';
import { RowActions, SettingRow, SettingsSectionBlock } from './SettingRow';
import { plural } from './settings_choices';
import { UpdatesCard } from './UpdatesCard';
import type { SiteDecisions } from './use_site_permission_overview';

export function BrowserPagesSection({ openRoute }: { openRoute: (route: string) => void }) {
  return (
    <SettingsSectionBlock id="pages" title="Browser pages"
      hint={<>Browser-owned pages under the <span className="ntp-code">quorvane//</span> address namespace. Only routes in the registry resolve; unknown routes are rejected.</>}>
      {PAGE_FACTS.map((entry, index) => (
        <Fragment key={entry.name}>
          {index > 0 ? <Divider /> : null}
          <SettingRow icon={entry.icon} label={entry.title} hint={entry.description}>
            <RowActions>
              <Badge>{`quorvane//${entry.name}`}</Badge>
              <Button variant="outline" type="button" onClick={() => openRoute(entry.name)}>Open</Button>
            </RowActions>
          </SettingRow>
        </Fragment>
      ))}
    </SettingsSectionBlock>
  );
}

function overview_hint(overview: SiteDecisions[] | null): string {
  if (overview === null) return 'Reading the permission store…';
  if (overview.length === 0) return 'No stored site decisions.';
  return `${plural(overview.length, 'site')} with a decision that differs from the default.`;
}

export function SitePermissionsSection({ overview, reset, reset_all }: {
  overview: SiteDecisions[] | null;
  reset: (origin: string) => void;
  reset_all: () => void;
}) {
  return (
    <SettingsSectionBlock id="permissions" title="Site permissions"
      hint="Stored permission decisions per site. Private windows keep their decisions in memory for the session and do not change these.">
      <SettingRow icon={ShieldCheck} label="Saved decisions" hint={overview_hint(overview)}>
        <RowActions>
          <Button variant="outline" type="button" disabled={!overview || overview.length === 0} onClick={reset_all}>Reset all</Button>
        </RowActions>
      </SettingRow>
      {overview && overview.length > 0 ? (
        <>
          <Divider />
          <ul className="ip-sites">
            {overview.map((site) => (
              <li key={site.origin} className="ip-site">
                <div className="ip-site-head">
                  <span className="ip-site-origin">{site.origin}</span>
                  <Button variant="quiet" type="button" onClick={() => reset(site.origin)}>Reset</Button>
                </div>
                <div className="ip-site-decisions">
                  {site.records.map((record) => (
                    <Badge key={record.kind} variant={record.state === 'allow' ? 'success' : 'warning'}>
                      {`${record.label}: ${decision_word(record.state)}`}
                    </Badge>
                  ))}
                </div>
              </li>
            ))}
          </ul>
        </>
      ) : null}
    </SettingsSectionBlock>
  );
}

const PRIVATE_FACTS = [
  'Visits are not written to history, downloads, or recently closed tabs.',
  'Addresses are not written to the session file, so the window is not restored.',
  'Permission answers last for the session and are not saved.',
  "The window and its pages use the dark theme.",
  'Tabs share one private session, discarded when the last private window closes.',
];

export function PrivacySection() {
  return (
    <SettingsSectionBlock id="privacy" title="Privacy" hint="Behaviour of private windows. These are properties of the window's session, not settings.">
      <ul className="ip-facts">
        {PRIVATE_FACTS.map((fact) => <li key={fact}>{fact}</li>)}
      </ul>
      <Divider />
      <SettingRow icon={EyeOff} label="Open a private window"
        hint="Shortcut: Ctrl+Shift+N. Private windows do not hide your IP address from sites or browsing traffic from your network.">
        <RowActions>
          <Button variant="outline" type="button"
            onClick={() => void bridge.create_private_window().catch(log_failure('create_private_window failed:'))}>Open</Button>
        </RowActions>
      </SettingRow>
    </SettingsSectionBlock>
  );
}

function account_texts(status: AccountStatus | null): { label: string; hint: string } {
  if (status === null) return { label: 'Checking…', hint: 'Checking Mirravel ID session…' };
  if (!status.signedIn) return { label: 'Not connected', hint: 'Not signed in.' };
  return { label: 'Connected', hint: status.profile?.displayName || status.email || 'Signed in on this device.' };
}

export function AccountSection() {
  const status = use_account_status();
  const texts = account_texts(status);
  const profile = status?.signedIn ? status.profile : null;
  return (
    <SettingsSectionBlock id="account" title="Mirravel ID" hint="Your Brimcastle identity, organization, and account status.">
      <SettingRow label={texts.label} hint={texts.hint}>
        {profile?.tovPlus ? <RowActions><Badge>Tov Plus</Badge></RowActions> : null}
      </SettingRow>
      {profile?.organizationId && profile.organizationName ? (
        <p className="ip-row-hint ip-account-message">
          {'This Mirravel ID is managed by '}<strong>{profile.organizationName}</strong>{'.'}
          {profile.role ? ` Organization role: ${profile.role}.` : null}
        </p>
      ) : null}
    </SettingsSectionBlock>
  );
}

export function AboutSection({ openRoute }: { openRoute: (route: string) => void }) {
  const theme = use_effective_theme();
  const { unseen } = use_whats_new_state();
  return (
    <SettingsSectionBlock id="about" title="About" after={<UpdatesCard />}>
      <div className="ip-row">
        <div className="ip-identity">
          <img className="about-mark" src={brand_mark_for_theme(theme)} alt="" draggable={false} width={34} height={34} />
          <div className="ip-row-text">
            <p className="ip-row-label">Quorvane</p>
            <p className="ip-row-hint">A Brimcastle browser.</p>
          </div>
        </div>
        <RowActions><Badge>Preview build · Linux</Badge></RowActions>
      </div>
      <Divider />
      <SettingRow label="What's New" hint="Changes in each Quorvane release.">
        <RowActions>
          {unseen ? <Badge variant="accent">New</Badge> : null}
          <Button variant="quiet" type="button" onClick={() => openRoute('whatsnew')}>Read notes</Button>
        </RowActions>
      </SettingRow>
    </SettingsSectionBlock>
  );
}
