// The records the native side answers and sends with its events, as the chrome reads them.
// Field names are the native side's own: camelCase for values built for the chrome, snake_case
// where a record is sent in its stored form (`group_id`, `visited_at`, `match_count`, ...).
// The command wrappers neither convert nor check answers: these types say what arrives.

/** What a tab shows. */
export type TabTarget =
  | { kind: 'web'; url: string }
  | { kind: 'internal'; route: string }
  | { kind: 'notfound'; route: string }
  | { kind: 'failed'; url: string; reason: string };

export interface AutofillField {
  type: string;
  name: string;
  kind: string;
}

/** One tab as "tabs-changed", get_tabs and create_tab carry it. */
export interface TabView {
  id: string;
  label: string;
  title: string;
  url: string;
  active: boolean;
  loading: boolean;
  target: TabTarget;
  favicon: string | null;
  pdf: boolean;
  pinned: boolean;
  audio: boolean;
  muted: boolean;
  autofill: AutofillField[];
  group_id: string | null;
  group_name: string | null;
  group_color: string | null;
  group_collapsed: boolean;
  /** Its address was asked for and no page has answered it yet (the view shows the page before). */
  pending: boolean;
}

export type WindowKindName = 'main' | 'normal' | 'incognito' | 'popup' | 'auxiliary';
export type Platform = 'macos' | 'windows' | 'linux' | 'other';

export interface WindowInfo {
  kind: WindowKindName;
  chrome: 'full' | 'minimal';
  isPrivate: boolean;
  platform: Platform;
}

export interface SettingOption {
  value: string;
  label: string;
}

export type ChromeBehaviour = 'always' | 'autoHide';

export interface SettingsView {
  searchEngine: string;
  startup: string;
  chromeBehaviour: ChromeBehaviour;
  homepage: string | null;
  defaultZoom: number;
  newTabRecents: boolean;
  showBookmarksBar: boolean;
  memorySaver: boolean;
  energySaver: boolean;
  autofill: boolean;
  zoomMin: number;
  zoomMax: number;
  searchEngines: SettingOption[];
  startupOptions: SettingOption[];
  chromeOptions: SettingOption[];
}

export interface Bookmark {
  id: number;
  url: string;
  title: string;
  added_at: number;
  folder: number | null;
  position: number;
}

export interface BookmarkFolder {
  id: number;
  name: string;
  parent: number | null;
  added_at: number;
  position: number;
}

export interface FoundBookmarksFile {
  browser: string;
  profile: string;
  path: string;
  count: number;
}

export interface HistoryEntry {
  url: string;
  title: string;
  visited_at: number;
  visit_id: number;
  journey_id: number;
  predecessor_id: number | null;
  window_id?: string;
  tab_id?: string;
}

export type DownloadState = 'running' | 'paused' | 'cancelled' | 'done' | 'failed';

export interface Download {
  id: number;
  url: string;
  fileName: string;
  path: string;
  startedAt: number;
  finishedAt: number | null;
  state: DownloadState;
  received: number | null;
  total: number | null;
  speed: number | null;
  failure: string | null;
}

export interface FindState {
  support: 'supported' | 'unsupported' | 'unavailable';
  query: string;
  case_sensitive: boolean;
  match_count: number;
  current_match: number;
  open: boolean;
}

export interface PendingTabDrag {
  tabId: string;
  sourceWindow: string;
  title: string;
  acceptable: boolean;
}

export interface OpenTabEntry {
  id: string;
  window: string;
  windowIsPrivate: boolean;
  title: string;
  url: string;
  active: boolean;
  pinned: boolean;
  audio: boolean;
  muted: boolean;
  windowIndex: number;
}

export interface ClosedTab {
  url: string;
  title: string;
  index: number;
  closed_at: number;
  favicon: string | null;
  pinned: boolean;
}

export type PermissionState = 'ask' | 'allow' | 'block';
export type PermissionAnswer = 'allow_once' | 'block' | 'allow';

export interface PermissionPromptView {
  id: number;
  tabId: string;
  origin: string;
  topLevelOrigin: string | null;
  thirdParty: boolean;
  kinds: string[];
  phrases: string[];
}

export interface SitePermissionRecord {
  kind: string;
  label: string;
  state: PermissionState;
  defaultState: PermissionState;
}

export interface TabSitePermissions {
  origin: string | null;
  records: SitePermissionRecord[];
}

export type RunOutcome = 'unknown' | 'clean' | 'unclean';

/** How the previous run of the browser ended, and which version made it (null when unknown). */
export interface PreviousRun {
  outcome: RunOutcome;
  version: string | null;
}

export interface AccountProfile {
  displayName: string | null;
  avatarUrl: string | null;
  country: string | null;
  tovPlus: boolean;
  deactivated: boolean;
  organizationName: string | null;
  organizationLogoUrl: string | null;
  role: string | null;
  organizationId: string | null;
}

export interface AccountStatus {
  signedIn: boolean;
  userId: string | null;
  email: string | null;
  expiresAt: number | null;
  profile: AccountProfile | null;
}

export interface WhatsNewState {
  currentVersion: string;
  notesVersion: string;
  seenVersion: string | null;
  updated: boolean;
  unseen: boolean;
}

export interface ReleaseNotesSection {
  title: string;
  blurb: string;
  icon: string;
  items: string[];
}

export interface ReleaseNotes {
  version: string;
  notesVersion: string;
  released: string;
  name: string;
  summary: string;
  patch: boolean;
  sections: ReleaseNotesSection[];
}

export type UpdateStatus =
  | { kind: 'unknown' }
  | { kind: 'upToDate' }
  | {
      kind: 'available';
      version: string;
      notes: string | null;
      released: string | null;
      signed: boolean;
      installable: boolean;
      reboot: boolean;
    }
  | { kind: 'notForThisPlatform' | 'cannotInstall' | 'skipped'; version: string }
  | { kind: 'failed'; problem: 'unreachable' | 'unreadable' | 'untrusted'; detail: string };

export interface UpdateState {
  currentVersion: string;
  channel: 'stable' | 'preview' | 'experimental';
  autoCheck: boolean;
  checking: boolean;
  lastChecked: number | null;
  status: UpdateStatus;
}

export interface PageSource {
  source: string;
  from: string;
}

/** The payload of "popup-requested". */
export interface PopupRequest {
  url: string;
  predecessorVisitId: number | null;
}
