import type { ReactNode } from 'react';

/** A tip shown by the style sheet while its wrapper is hovered or holds the focus. */
export function Tooltip({ content, children }: { content: string; children: ReactNode }) {
  return (
    <span className="zv-tooltip-wrap">
      {children}
      <span className="zv-tooltip" role="tooltip">{content}</span>
    </span>
  );
}
