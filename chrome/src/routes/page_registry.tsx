// The browser's own pages: one entry per internal route, in the order of INTERNAL_ROUTES. Built
// once when the chrome loads.
import { lazy, type ComponentType } from 'react';
import type { LucideIcon } from 'lucide-react';
import { is_registered_route, type InternalRoute } from '../address/internal_address';
import { PAGE_FACTS } from './page_facts';
import type { PageProps } from './page_props';
import { NewTabPage } from '../newtab/NewTabPage';

// Every page but the new tab is a chunk of its own, loaded when it is first shown: a start that
// shows web pages never parses them.
const HistoryPage = lazy(() => import('../history/HistoryPage').then((page) => ({ default: page.HistoryPage })));
const BookmarksPage = lazy(() =>
  import('../bookmarks/BookmarksPage').then((page) => ({ default: page.BookmarksPage })),
);
const SettingsPage = lazy(() => import('../settings/SettingsPage').then((page) => ({ default: page.SettingsPage })));
const WhatsNewPage = lazy(() => import('../whats_new/WhatsNewPage').then((page) => ({ default: page.WhatsNewPage })));
const AccountPage = lazy(() => import('../account/AccountPage').then((page) => ({ default: page.AccountPage })));
const DownloadsPage = lazy(() =>
  import('../downloads/DownloadsPage').then((page) => ({ default: page.DownloadsPage })),
);
const ViewSourcePage = lazy(() =>
  import('../viewsource/ViewSourcePage').then((page) => ({ default: page.ViewSourcePage })),
);

export interface PageRegistryEntry {
  name: InternalRoute;
  title: string;
  description: string;
  icon: LucideIcon;
  view: ComponentType<PageProps>;
}

// Each route's page.
const VIEWS: Record<InternalRoute, ComponentType<PageProps>> = {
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
  view: VIEWS[facts.name],
}));

export function registry_entry(route: string): PageRegistryEntry | null {
  if (!is_registered_route(route)) return null;
  return PAGE_REGISTRY.find((entry) => entry.name === route) ?? null;
}
