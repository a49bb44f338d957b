// The browser's own pages: one entry per internal route, in the order of INTERNAL_ROUTES. Built
// once when the chrome loads.
import type { ComponentType } from 'react';
import type { LucideIcon } from 'lucide-react';
import { is_registered_route, type InternalRoute } from '../address/internal_address';
import { PAGE_FACTS, type PageFacts } from './page_facts';
import type { PageProps } from './page_props';
import { PendingPage } from './PendingPage';
import { BookmarksPage } from '../bookmarks/BookmarksPage';
import { AccountPage } from '../account/AccountPage';
import { DownloadsPage } from '../downloads/DownloadsPage';
import { HistoryPage } from '../history/HistoryPage';
import { NewTabPage } from '../newtab/NewTabPage';
import { SettingsPage } from '../settings/SettingsPage';
import { ViewSourcePage } from '../viewsource/ViewSourcePage';
import { WhatsNewPage } from '../whats_new/WhatsNewPage';

export interface PageRegistryEntry {
  name: InternalRoute;
  title: string;
  description: string;
  icon: LucideIcon;
  view: ComponentType<PageProps>;
}

type EntryFacts = Omit<PageFacts, 'name'>;

function pending_view(facts: EntryFacts): ComponentType<PageProps> {
  const View = () => <PendingPage icon={facts.icon} title={facts.title} description={facts.description} />;
  View.displayName = `${facts.title.replaceAll(/\W/g, '')}Page`;
  return View;
}

// The pages drawn so far; every other route shows its frame until its view exists.
const VIEWS: Partial<Record<InternalRoute, ComponentType<PageProps>>> = {
  newtab: NewTabPage,
  history: HistoryPage,
  bookmarks: BookmarksPage,
  downloads: DownloadsPage,
  settings: SettingsPage,
  viewsource: ViewSourcePage,
  whatsnew: WhatsNewPage,
  account: AccountPage,
};

export const PAGE_REGISTRY: readonly PageRegistryEntry[] = PAGE_FACTS.map((facts) => ({
  ...facts,
  view: VIEWS[facts.name] ?? pending_view(facts),
}));

export function registry_entry(route: string): PageRegistryEntry | null {
  if (!is_registered_route(route)) return null;
  return PAGE_REGISTRY.find((entry) => entry.name === route) ?? null;
}
