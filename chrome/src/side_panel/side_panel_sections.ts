// What the side panel lists, built anew on every render from the shell's current state: the
// account, the active tab's site permissions and detected form fields, and the window's commands.
import {
  AppWindow,
  Bookmark,
  Download,
  Earth,
  EyeOff,
  FilePlusCorner,
  Maximize,
  Printer,
  RectangleEllipsis,
  RotateCcw,
  RotateCcwClock,
  Scale,
  Search,
  Settings,
  Sparkles,
  Undo2,
  UserRound,
  ZoomIn,
  ZoomOut,
  type LucideIcon,
} from 'lucide-react';
import { decision_word, has_custom_permissions } from '../address/site_permission_summary';
import type { AccountStatus, PermissionState, SitePermissionRecord, TabView } from '../bridge/native_types';

export interface SidePanelChoice {
  label: string;
  active: boolean;
  tooltip: string;
  action(): void;
}

export interface SidePanelItem {
  label: string;
  icon?: LucideIcon;
  /** An image shown instead of the icon. */
  avatar?: string;
  note?: string;
  shortcut?: string;
  disabled?: boolean;
  action?: () => void;
  /** A choice row: its choices instead of an action. */
  choices?: SidePanelChoice[];
}

export interface SidePanelSection {
  title?: string;
  items: SidePanelItem[];
}

/** What the sections are built from, and what their items do. */
export interface SidePanelInputs {
  account: AccountStatus | null;
  whats_new_unseen: boolean;
  site: { origin: string | null; records: readonly SitePermissionRecord[] };
  active_tab: TabView | null;
  open_route(route: string): void;
  run_action(name: string): void;
  set_permission(origin: string, kind: string, state: PermissionState): void;
  reset_permissions(origin: string): void;
  new_window(): void;
  new_private_window(): void;
  reopen_tab(): void;
  print(tab_id: string): void;
}

const CHOICE_WORDS: Record<PermissionState, string> = { allow: 'Allow', block: 'Block', ask: 'Ask' };
const CHOICE_ORDER: readonly PermissionState[] = ['allow', 'block', 'ask'];
export const AUTOFILL_ROWS = 6;

export function choice_word(state: PermissionState): string {
  return CHOICE_WORDS[state] ?? 'Ask';
}

function account_section(account: AccountStatus | null, open_route: (route: string) => void): SidePanelSection {
  const profile = account?.profile ?? null;
  const item: SidePanelItem = {
    label: profile?.displayName || account?.email || 'Mirravel ID',
    icon: UserRound,
    action: () => open_route('account'),
  };
  if (profile?.avatarUrl) item.avatar = profile.avatarUrl;
  if (profile?.tovPlus === true) item.note = 'Tov Plus';
  return { title: 'Account', items: [item] };
}

function site_section(inputs: SidePanelInputs, origin: string): SidePanelSection {
  const { records } = inputs.site;
  const items: SidePanelItem[] = [{ label: origin, icon: Earth, ...(has_custom_permissions(records) ? { note: 'Set' } : {}) }];
  for (const record of records) {
    const tooltip = `${record.label}: ${decision_word(record.state)}`;
    items.push({
      label: record.label,
      choices: CHOICE_ORDER.map((state) => ({
        label: choice_word(state),
        active: record.state === state,
        tooltip,
        action: () => inputs.set_permission(origin, record.kind, state),
      })),
    });
  }
  items.push({ label: 'Reset for this site', icon: RotateCcw, note: 'All', action: () => inputs.reset_permissions(origin) });
  return { title: 'This site', items };
}

function autofill_section(tab: TabView): SidePanelSection {
  return {
    title: 'Autofill',
    items: tab.autofill.slice(0, AUTOFILL_ROWS).map((field) => ({
      label: field.name || field.type || field.kind,
      icon: RectangleEllipsis,
      note: field.kind,
    })),
  };
}

export function side_panel_sections(inputs: SidePanelInputs): SidePanelSection[] {
  const { active_tab, open_route, run_action } = inputs;
  const sections: SidePanelSection[] = [account_section(inputs.account, open_route)];
  if (inputs.site.origin) sections.push(site_section(inputs, inputs.site.origin));
  if (active_tab && active_tab.autofill.length > 0) sections.push(autofill_section(active_tab));
  sections.push(
    {
      title: 'Tabs',
      items: [
        { label: 'New tab', icon: FilePlusCorner, shortcut: 'Ctrl+T', action: () => run_action('new-tab') },
        { label: 'New window', icon: AppWindow, shortcut: 'Ctrl+N', action: inputs.new_window },
        { label: 'New private window', icon: EyeOff, shortcut: 'Ctrl+Shift+N', action: inputs.new_private_window },
        { label: 'Reopen closed tab', icon: Undo2, shortcut: 'Ctrl+Shift+T', action: inputs.reopen_tab },
      ],
    },
    {
      title: 'Library',
      items: [
        { label: 'Bookmarks', icon: Bookmark, action: () => open_route('bookmarks') },
        { label: 'History', icon: RotateCcwClock, action: () => open_route('history') },
        { label: 'Downloads', icon: Download, action: () => open_route('downloads') },
        { label: "What's New", icon: Sparkles, ...(inputs.whats_new_unseen ? { note: 'New' } : {}), action: () => open_route('whatsnew') },
      ],
    },
    {
      title: 'View',
      items: [
        { label: 'Zoom in', icon: ZoomIn, shortcut: 'Ctrl+=', action: () => run_action('zoom-in') },
        { label: 'Zoom out', icon: ZoomOut, shortcut: 'Ctrl+-', action: () => run_action('zoom-out') },
        { label: 'Actual size', icon: Scale, shortcut: 'Ctrl+0', action: () => run_action('zoom-reset') },
        { label: 'Full screen', icon: Maximize, shortcut: 'F11', action: () => run_action('toggle-fullscreen') },
      ],
    },
    {
      title: 'More',
      items: [
        {
          label: 'Print',
          icon: Printer,
          shortcut: 'Ctrl+P',
          disabled: active_tab === null || active_tab.target.kind !== 'web',
          action: () => {
            if (active_tab) inputs.print(active_tab.id);
          },
        },
        { label: 'Find in page', icon: Search, shortcut: 'Ctrl+F', action: () => run_action('find') },
        { label: 'Settings', icon: Settings, shortcut: 'Ctrl+,', action: () => open_route('settings') },
      ],
    },
  );
  return sections;
}
