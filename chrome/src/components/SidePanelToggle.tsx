import { useEffect, useRef } from 'react';
import { PanelRight } from 'lucide-react';
import { class_names } from './class_names';
import { Tooltip } from './Tooltip';

/**
 * The toolbar's side-panel button. While the panel is open it takes Escape before every other
 * key handler of the chrome (capture phase on the document), closes the panel and takes the focus.
 */
export function SidePanelToggle({ open, onToggle }: { open: boolean; onToggle: () => void }) {
  const button = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!open) return;
    const on_key_down = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      onToggle();
      button.current?.focus();
    };
    document.addEventListener('keydown', on_key_down, true);
    return () => document.removeEventListener('keydown', on_key_down, true);
  }, [open, onToggle]);

  return (
    <Tooltip content="Side panel">
      <button ref={button} type="button" className={class_names('icon-button', open && 'is-open')} aria-label="Side panel"
        aria-expanded={open} aria-controls="browser-side-panel" onClick={onToggle}>
        <PanelRight size={15} strokeWidth={2} aria-hidden="true" />
      </button>
    </Tooltip>
  );
}
