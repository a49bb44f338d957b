import { Alert } from '../components/Alert';
import { Button } from '../components/Button';
import { INTERNAL_PREFIX } from '../address/internal_address';
import { CreditLine } from './CreditLine';
import { PAGE_REGISTRY } from './page_registry';

/** An internal address whose route is not registered: names it and offers every registered page. */
export function NotFoundPage({ route, openRoute }: { route: string; openRoute: (route: string) => void }) {
  return (
    <div className="ip-page">
      <div className="ip-page-inner">
        <header className="ip-header">
          <h1 className="ip-title">Page not found</h1>
          <p className="ip-description">
            <code className="ntp-code">{INTERNAL_PREFIX + (route === '' ? '…' : route)}</code>
            {' is not a registered browser page.'}
          </p>
        </header>
        <Alert variant="warning" title="Unrecognised internal address">
          Internal routes are checked against a fixed allowlist. Nothing was loaded, and no browser action was performed.
        </Alert>
        <div className="ip-actions">
          {PAGE_REGISTRY.map((entry) => (
            <Button key={entry.name} variant="outline" type="button" onClick={() => openRoute(entry.name)}>
              {entry.title}
            </Button>
          ))}
        </div>
        <CreditLine />
      </div>
    </div>
  );
}
