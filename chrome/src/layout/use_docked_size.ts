import { useEffect, useRef, useState, type RefObject } from 'react';
import { start_size_report, type SizeDimension } from './size_report';

export interface DockedPart {
  /** Whether the part's element is in the document (open, or still closing). */
  present: boolean;
  closing: boolean;
  ref: RefObject<HTMLElement | null>;
}

/**
 * The presence of a docked part that opens and closes with a size transition, and the reports of
 * its size while it does (see size_report.ts). `send` is kept fresh without restarting a loop.
 */
export function use_docked_size(open: boolean, dimension: SizeDimension, send: (size: number) => void): DockedPart {
  const ref = useRef<HTMLElement | null>(null);
  const [present, set_present] = useState(open);
  const [closing, set_closing] = useState(false);
  const send_ref = useRef(send);
  send_ref.current = send;

  useEffect(() => {
    if (open) {
      set_present(true);
      set_closing(false);
    } else if (present) {
      set_closing(true);
    }
    // Only a change of `open` starts a phase; `present` is read as it stands then.
  }, [open]);

  useEffect(() => {
    const element = ref.current;
    if (!present || !element) return;
    return start_size_report({
      element,
      dimension,
      phase: closing ? 'closing' : 'opening',
      send: (size) => send_ref.current(size),
      on_closed: () => {
        set_present(false);
        set_closing(false);
      },
    });
  }, [present, closing, dimension]);

  return { present, closing, ref };
}
