import { RotateCcwClock, X } from 'lucide-react';
import { Button } from '../components/Button';

/** Tells the user that the previous run did not end cleanly, with a way to the history page. */
export function CrashBanner({ open, onDismiss, onOpenHistory }: { open: boolean; onDismiss: () => void; onOpenHistory: () => void }) {
  if (!open) return null;
  return (
    <div className="crash-banner" role="status" data-no-drag="">
      <RotateCcwClock size={14} aria-hidden="true" />
      <p className="crash-banner-text">
        <strong>Quorvane did not close properly last time.</strong>{' '}
        Your tabs were kept and are open again - nothing was lost.
      </p>
      <Button variant="quiet" type="button" onClick={() => {
        onDismiss();
        onOpenHistory();
      }}>Open history</Button>
      <button type="button" className="crash-banner-close" aria-label="Dismiss" onClick={onDismiss}>
        <X size={13} aria-hidden="true" />
      </button>
    </div>
  );
}
