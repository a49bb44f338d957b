import { Suspense } from 'react';
import type { TabTarget } from '../bridge/native_types';
import { FailedPage } from '../routes/FailedPage';
import { NotFoundPage } from '../routes/NotFoundPage';
import { registry_entry } from '../routes/page_registry';

export interface ContentFrameProps {
  target: TabTarget;
  tabId: string;
  navigate: (text: string) => void;
  openRoute: (route: string) => void;
}

/**
 * What the chrome draws in the content frame for the active tab: nothing for a web page (the
 * native page view lies over the frame), the failed page, an internal page, or the not-found page.
 */
export function ContentFrame({ target, tabId, navigate, openRoute }: ContentFrameProps) {
  switch (target.kind) {
    case 'web':
      return null;
    case 'failed':
      return <FailedPage url={target.url} reason={target.reason} navigate={navigate} />;
    case 'internal': {
      const entry = registry_entry(target.route);
      if (entry) {
        // A page whose chunk is still loading shows the empty frame for that moment.
        return (
          <Suspense fallback={null}>
            <entry.view key={`${tabId}:${entry.name}`} tabId={tabId} navigate={navigate} openRoute={openRoute} />
          </Suspense>
        );
      }
      return <NotFoundPage route={target.route} openRoute={openRoute} />;
    }
    case 'notfound':
      return <NotFoundPage route={target.route} openRoute={openRoute} />;
    default:
      return null;
  }
}
