// The browser's own pages: one entry per internal route, in the order of INTERNAL_ROUTES. Built
// once when the chrome loads.
import type { ComponentType } from 'react';
import { Bookmark, Code, Download, RotateCcwClock, Settings, Sparkles, UserRound, type LucideIcon } from 'lucide-react';
import { INTERNAL_ROUTES, is_registered_route, type InternalRoute } from '../address/internal_address';
import type { PageProps } from './page_props';
import { PendingPage } from './PendingPage';

export interface PageRegistryEntry {
  name: InternalRoute;
  title: string;
  description: string;
  icon: LucideIcon;
  view: ComponentType<PageProps>;
}

type EntryFacts = Omit<PageRegistryEntry, 'name' | 'view'>;

const FACTS: Record<InternalRoute, EntryFacts> = {
  newtab: { title: 'New Tab', description: 'The starting page for new tabs.', icon: Sparkles },
  history: { title: 'History', description: 'Pages visited across all tabs and sessions.', icon: RotateCcwClock },
  bookmarks: { title: 'Bookmarks', description: 'Pages you have saved for later.', icon: Bookmark },
  downloads: { title: 'Downloads', description: 'Files downloaded in this and previous sessions.', icon: Download },
  settings: { title: 'Settings', description: 'Appearance, browser pages, and build information.', icon: Settings },
  account: { title: 'Mirravel ID', description: 'Your Brimcastle identity and organization account.', icon: UserRound },
  viewsource: { title: 'Page Source', description: 'The markup behind the page you were viewing.', icon: Code },
  whatsnew: { title: "What's New", description: 'Changes in each Quorvane release.', icon: Sparkles },
};

function pending_view(facts: EntryFacts): ComponentType<PageProps> {
  const View = () => <PendingPage icon={facts.icon} title={facts.title} description={facts.description} />;
  View.displayName = `${facts.title.replaceAll(/\W/g, '')}Page`;
  return View;
}

export const PAGE_REGISTRY: readonly PageRegistryEntry[] = INTERNAL_ROUTES.map((name) => ({
  name,
  ...FACTS[name],
  view: pending_view(FACTS[name]),
}));

export function registry_entry(route: string): PageRegistryEntry | null {
  if (!is_registered_route(route)) return null;
  return PAGE_REGISTRY.find((entry) => entry.name === route) ?? null;
}
