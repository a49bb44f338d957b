// What every internal route shows as its name: title, description and icon, in the order of
// INTERNAL_ROUTES. Pages that list other pages read these, not the registry of views.
import { Bookmark, Code, Download, RotateCcwClock, Settings, Sparkles, UserRound, type LucideIcon } from 'lucide-react';
import { INTERNAL_ROUTES, type InternalRoute } from '../address/internal_address';

export interface PageFacts {
  name: InternalRoute;
  title: string;
  description: string;
  icon: LucideIcon;
}

const FACTS: Record<InternalRoute, Omit<PageFacts, 'name'>> = {
  newtab: { title: 'New Tab', description: 'The starting page for new tabs.', icon: Sparkles },
  history: { title: 'History', description: 'Pages visited across all tabs and sessions.', icon: RotateCcwClock },
  bookmarks: { title: 'Bookmarks', description: 'Pages you have saved for later.', icon: Bookmark },
  downloads: { title: 'Downloads', description: 'Files downloaded in this and previous sessions.', icon: Download },
  settings: { title: 'Settings', description: 'Appearance, browser pages, and build information.', icon: Settings },
  account: { title: 'Mirravel ID', description: 'Your Brimcastle identity and organization account.', icon: UserRound },
  viewsource: { title: 'Page Source', description: 'The markup behind the page you were viewing.', icon: Code },
  whatsnew: { title: "What's New", description: 'Changes in each Quorvane release.', icon: Sparkles },
};

export const PAGE_FACTS: readonly PageFacts[] = INTERNAL_ROUTES.map((name) => ({ name, ...FACTS[name] }));

export function page_facts(route: InternalRoute): PageFacts {
  return PAGE_FACTS.find((facts) => facts.name === route)!;
}
