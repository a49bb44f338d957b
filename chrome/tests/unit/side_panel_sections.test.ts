import { describe, expect, it, vi } from 'vitest';
import type { AccountStatus, SitePermissionRecord, TabTarget, TabView } from '../../src/bridge/native_types';
import { side_panel_sections, type SidePanelInputs, type SidePanelSection } from '../../src/side_panel/side_panel_sections';

function tab(target: TabTarget, fields: Partial<TabView> = {}): TabView {
  return {
    id: 'tab-1', label: 'tab-1', title: 'T', url: 'https://a.example/', active: true, loading: false, pending: false, target,
    favicon: null, pdf: false, pinned: false, audio: false, muted: false, autofill: [],
    group_id: null, group_name: null, group_color: null, group_collapsed: false, ...fields,
  };
}

const record = (kind: string, state: SitePermissionRecord['state'], defaultState: SitePermissionRecord['state'] = 'ask'): SitePermissionRecord =>
  ({ kind, label: kind[0]!.toUpperCase() + kind.slice(1), state, defaultState });

function inputs(fields: Partial<SidePanelInputs> = {}): SidePanelInputs {
  return {
    account: null,
    whats_new_unseen: false,
    site: { origin: null, records: [] },
    active_tab: null,
    open_route: vi.fn(),
    run_action: vi.fn(),
    set_permission: vi.fn(),
    reset_permissions: vi.fn(),
    new_window: vi.fn(),
    new_private_window: vi.fn(),
    reopen_tab: vi.fn(),
    print: vi.fn(),
    ...fields,
  };
}

const titles = (sections: SidePanelSection[]) => sections.map((section) => section.title);
const item = (sections: SidePanelSection[], title: string, label: string) =>
  sections.find((section) => section.title === title)!.items.find((entry) => entry.label === label)!;

describe('side panel sections by the active tab', () => {
  const web = tab({ kind: 'web', url: 'https://a.example/' });
  const site = { origin: 'https://a.example', records: [record('camera', 'ask'), record('autoplay', 'allow', 'allow')] };

  it.each<[string, TabView | null, SidePanelInputs['site'], string[], boolean]>([
    ['no tab', null, { origin: null, records: [] }, ['Account', 'Tabs', 'Library', 'View', 'More'], true],
    ['an internal page', tab({ kind: 'internal', route: 'history' }), { origin: null, records: [] }, ['Account', 'Tabs', 'Library', 'View', 'More'], true],
    ['a failed load', tab({ kind: 'failed', url: 'https://x/', reason: 'offline' }), { origin: null, records: [] }, ['Account', 'Tabs', 'Library', 'View', 'More'], true],
    ['a web page', web, site, ['Account', 'This site', 'Tabs', 'Library', 'View', 'More'], false],
    ['a web page with form fields', { ...web, autofill: [{ type: 'email', name: 'mail', kind: 'email' }] }, site,
      ['Account', 'This site', 'Autofill', 'Tabs', 'Library', 'View', 'More'], false],
  ])('%s', (_name, active_tab, tab_site, expected, print_disabled) => {
    const sections = side_panel_sections(inputs({ active_tab, site: tab_site }));
    expect(titles(sections)).toEqual(expected);
    expect(item(sections, 'More', 'Print').disabled).toBe(print_disabled);
  });

  it('lists the site with its choices; autoplay allowed by default is no "Set", a changed camera is', () => {
    const set_permission = vi.fn();
    const unchanged = side_panel_sections(inputs({ active_tab: web, site, set_permission }));
    const section = unchanged.find((entry) => entry.title === 'This site')!;
    expect(section.items.map((entry) => [entry.label, entry.note])).toEqual([
      ['https://a.example', undefined], ['Camera', undefined], ['Autoplay', undefined], ['Reset for this site', 'All'],
    ]);
    expect(section.items[1]!.choices!.map((choice) => [choice.label, choice.active, choice.tooltip])).toEqual([
      ['Allow', false, 'Camera: Ask'], ['Block', false, 'Camera: Ask'], ['Ask', true, 'Camera: Ask'],
    ]);
    section.items[1]!.choices![1]!.action();
    expect(set_permission).toHaveBeenCalledWith('https://a.example', 'camera', 'block');

    const changed = side_panel_sections(inputs({ active_tab: web, site: { ...site, records: [record('camera', 'block')] } }));
    expect(item(changed, 'This site', 'https://a.example').note).toBe('Set');
  });

  it('lists the first six detected fields by name, type or kind', () => {
    const autofill = Array.from({ length: 8 }, (_, index) => ({ type: index === 1 ? 'tel' : '', name: index === 0 ? 'mail' : '', kind: `kind${index}` }));
    const sections = side_panel_sections(inputs({ active_tab: { ...web, autofill }, site }));
    expect(sections.find((entry) => entry.title === 'Autofill')!.items.map((entry) => entry.label))
      .toEqual(['mail', 'tel', 'kind2', 'kind3', 'kind4', 'kind5']);
  });
});

describe('account item and notes', () => {
  const status = (profile: Partial<NonNullable<AccountStatus['profile']>> | null, email: string | null = null): AccountStatus => ({
    signedIn: true, userId: 'u', email, expiresAt: null,
    profile: profile && { displayName: null, avatarUrl: null, country: null, tovPlus: false, deactivated: false,
      organizationName: null, organizationLogoUrl: null, role: null, organizationId: null, ...profile },
  });

  it.each([
    ['signed out', null, { label: 'Mirravel ID' }],
    ['an e-mail only', status(null, 'a@b.example'), { label: 'a@b.example' }],
    ['a display name, avatar and Tov Plus', status({ displayName: 'Ada', avatarUrl: 'https://img/a.png', tovPlus: true }, 'a@b.example'),
      { label: 'Ada', avatar: 'https://img/a.png', note: 'Tov Plus' }],
  ] as const)('%s', (_name, account, expected) => {
    const entry = item(side_panel_sections(inputs({ account })), 'Account', expected.label);
    expect(entry).toMatchObject(expected);
    if (!('note' in expected)) expect(entry.note).toBeUndefined();
  });

  it('marks What\'s New while unseen, and the actions reach their routes and browser actions', () => {
    const open_route = vi.fn();
    const run_action = vi.fn();
    const sections = side_panel_sections(inputs({ whats_new_unseen: true, open_route, run_action }));
    expect(item(sections, 'Library', "What's New").note).toBe('New');
    for (const [title, label] of [['Account', 'Mirravel ID'], ['Library', 'History'], ['More', 'Settings'], ['Tabs', 'New tab'], ['View', 'Zoom out'], ['More', 'Find in page']]) {
      item(sections, title!, label!).action!();
    }
    expect(open_route.mock.calls).toEqual([['account'], ['history'], ['settings']]);
    expect(run_action.mock.calls).toEqual([['new-tab'], ['zoom-out'], ['find']]);
  });
});
