import { Check, Code, Copy, TriangleAlert } from 'lucide-react';
import { useEffect, useState } from 'react';
import { view_source_for } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { PageSource } from '../bridge/native_types';
import { Button } from '../components/Button';
import { Surface } from '../components/Surface';
import { PageFrame } from '../routes/PageFrame';
import type { PageProps } from '../routes/page_props';

const COPIED_FOR_MS = 2000;

const NO_LONGER_HELD =
  'This tab is showing a page source that is no longer held. Page sources are kept only while the tab that asked for ' +
  'them is open, so a restored tab has nothing to show - open the page again and choose View Source.';

/** The markup a view-source tab holds, shown as text (never as markup), with a copy button. */
export function ViewSourcePage({ tabId }: PageProps) {
  const [held, set_held] = useState<PageSource | null>(null);
  const [loading, set_loading] = useState(true);
  const [copied, set_copied] = useState(false);

  useEffect(() => {
    let mounted = true;
    view_source_for(tabId)
      .then((answer) => {
        if (mounted) set_held(answer);
      })
      .catch(log_failure('view source:'))
      .finally(() => {
        if (mounted) set_loading(false);
      });
    return () => {
      mounted = false;
    };
  }, [tabId]);

  const copy = () => {
    if (!held) return;
    navigator.clipboard
      .writeText(held.source)
      .then(() => {
        set_copied(true);
        window.setTimeout(() => set_copied(false), COPIED_FOR_MS);
      })
      .catch(log_failure('copy source:'));
  };

  if (loading) {
    return (
      <PageFrame icon={Code} title="Page Source" description="Reading the page…">
        <p className="ip-section-hint">Loading…</p>
      </PageFrame>
    );
  }
  if (!held) {
    return (
      <PageFrame icon={Code} title="Page Source" description="This tab's source is no longer held.">
        <Surface className="ip-card quorvane-texture vs-empty">
          <TriangleAlert size={18} strokeWidth={2} aria-hidden="true" />
          <p>{NO_LONGER_HELD}</p>
        </Surface>
      </PageFrame>
    );
  }
  return (
    <PageFrame icon={Code} title="Page Source" description={held.from || 'The source of the page you were viewing.'}>
      <div className="ip-actions">
        <Button variant="outline" type="button" onClick={copy}>
          {copied ? <Check size={14} aria-hidden="true" /> : <Copy size={14} aria-hidden="true" />}
          {copied ? 'Copied' : 'Copy source'}
        </Button>
      </div>
      <Surface className="ip-card quorvane-texture vs-card">
        <pre className="vs-source" tabIndex={0} aria-label="Page source">
          {held.source}
        </pre>
      </Surface>
    </PageFrame>
  );
}
