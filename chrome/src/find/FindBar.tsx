import { ChevronDown, ChevronUp, Search, X } from 'lucide-react';
import { useEffect, useRef, type KeyboardEvent, type RefObject } from 'react';
import type { FindState } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { use_docked_size } from '../layout/use_docked_size';
import { find_can_step, find_count_text } from './find_text';

export interface FindBarProps {
  open: boolean;
  query: string;
  result: FindState | null;
  focusToken: number;
  onQueryChange(query: string): void;
  onNext(): void;
  onPrevious(): void;
  onClose(): void;
  onHeightChange(height: number): void;
}

/**
 * The find-in-page bar, docked at the bottom of the window under the page. It stays mounted while it
 * closes, and reports its dock's height on every frame while it opens or closes, so the page above
 * it follows; 0 once it has gone.
 */
export function FindBar({ open, query, result, focusToken, onQueryChange, onNext, onPrevious, onClose, onHeightChange }: FindBarProps) {
  const dock = use_docked_size(open, 'height', onHeightChange);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!dock.present) return;
    if (dock.closing) {
      // A closing bar keeps no focus, so the next key reaches the window's own handling.
      if (field.current === document.activeElement) field.current?.blur();
      return;
    }
    field.current?.focus();
    field.current?.select();
  }, [dock.present, dock.closing, focusToken]);

  if (!dock.present) return null;

  const on_key_down = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      if (event.shiftKey) onPrevious();
      else onNext();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    }
  };

  const can_step = find_can_step(result);
  return (
    <div ref={dock.ref as RefObject<HTMLDivElement | null>} className={class_names('findbar-dock', dock.closing && 'is-closing')}
      aria-hidden={dock.closing || undefined} inert={dock.closing}>
      <div className="findbar-inner">
        <Search className="findbar-icon" size={15} strokeWidth={2} aria-hidden="true" />
        <input ref={field} className="findbar-input" type="text" placeholder="Find in page" aria-label="Find in page"
          spellCheck={false} autoComplete="off" value={query} onChange={(event) => onQueryChange(event.target.value)}
          onKeyDown={on_key_down} />
        <span className="findbar-count" role="status" aria-live="polite">{find_count_text(result, query)}</span>
        <button type="button" className="findbar-button" aria-label="Previous match" title="Previous match"
          disabled={!can_step} onClick={onPrevious}>
          <ChevronUp size={15} strokeWidth={2} aria-hidden="true" />
        </button>
        <button type="button" className="findbar-button" aria-label="Next match" title="Next match"
          disabled={!can_step} onClick={onNext}>
          <ChevronDown size={15} strokeWidth={2} aria-hidden="true" />
        </button>
        <button type="button" className="findbar-button" aria-label="Close find" title="Close find" onClick={onClose}>
          <X size={15} strokeWidth={2} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}
