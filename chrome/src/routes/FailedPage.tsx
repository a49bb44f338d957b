import { RotateCw, TriangleAlert } from 'lucide-react';
import { Alert } from '../components/Alert';
import { Button } from '../components/Button';
import { CreditLine } from './CreditLine';

interface FailureTexts {
  title: string;
  detail: string;
  hint: string | null;
}

const FAILURES: Record<string, FailureTexts> = {
  offline: { title: 'Could not connect', detail: 'The site could not be reached.', hint: 'Check your connection and try again.' },
  notfound: { title: 'Site not found', detail: 'That address could not be resolved.', hint: 'Check the spelling of the address.' },
  servererror: {
    title: 'The site did not respond correctly',
    detail: 'The server returned a response the browser could not use.',
    hint: null,
  },
  insecure: {
    title: 'Your connection is not private',
    detail: "The site's certificate could not be verified, so the page was not loaded.",
    hint: 'This can mean someone is interfering with the connection, or the site is misconfigured.',
  },
  crashed: {
    title: 'This page stopped responding',
    detail: 'The process the site was running in stopped, and reloading the page did not bring it back.',
    hint: 'Try again. If it keeps happening, the site itself is what is failing.',
  },
  refused: {
    title: 'This address cannot be opened',
    detail: 'The browser opens http and https addresses only.',
    hint: 'Local files and addresses meant for other programs are not opened here.',
  },
  unknown: { title: 'This page could not be loaded', detail: 'Something went wrong while loading the page.', hint: null },
};

export function failure_texts(reason: string): FailureTexts {
  return Object.hasOwn(FAILURES, reason) ? FAILURES[reason]! : FAILURES.unknown!;
}

/** A tab whose load failed: the reason in plain words, and a way to try again. */
export function FailedPage({ url, reason, navigate }: { url: string; reason: string; navigate: (text: string) => void }) {
  const texts = failure_texts(reason);
  return (
    <div className="ip-page">
      <div className="ip-page-inner">
        <header className="ip-header">
          <h1 className="ip-title">
            <TriangleAlert className="ip-title-icon" size={20} strokeWidth={2} aria-hidden="true" />
            {texts.title}
          </h1>
          <p className="ip-description">{texts.detail}</p>
        </header>
        <Alert variant={reason === 'insecure' ? 'warning' : 'info'} title={texts.hint ? 'What you can try' : 'Details'}>
          {texts.hint ?? texts.detail}
        </Alert>
        <section className="ip-section">
          <p className="ip-section-hint">{url === '' ? 'This address' : url}</p>
        </section>
        <div className="ip-actions">
          <Button type="button" disabled={url === ''} onClick={() => navigate(url)}>
            <RotateCw size={15} aria-hidden="true" />
            Try again
          </Button>
          <Button variant="outline" type="button" onClick={() => navigate('quorvane//newtab')}>New tab</Button>
        </div>
        <CreditLine />
      </div>
    </div>
  );
}
