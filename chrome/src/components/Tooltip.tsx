import { useRef, type ReactNode } from 'react';
import { tooltip_place, type Box } from './tooltip_place';

/** Elements that carry this attribute (the window buttons) are never covered by a tip. */
export const TOOLTIP_AVOID_ATTRIBUTE = 'data-tooltip-avoid';

function box_of(element: Element): Box {
  const { left, top, width, height } = element.getBoundingClientRect();
  return { left, top, width, height };
}

/**
 * A tip shown by the style sheet while its wrapper is hovered or holds the focus. It is placed as
 * it is about to show, so it stays inside the window and off the window buttons.
 */
export function Tooltip({ content, children }: { content: string; children: ReactNode }) {
  const tip = useRef<HTMLSpanElement>(null);

  const place = (wrapper: HTMLElement) => {
    const element = tip.current;
    if (!element) return;
    const anchor = box_of(wrapper);
    const avoid = [...document.querySelectorAll(`[${TOOLTIP_AVOID_ATTRIBUTE}]`)].map(box_of);
    const view = { width: document.documentElement.clientWidth, height: window.innerHeight };
    const at = tooltip_place(anchor, { width: element.offsetWidth, height: element.offsetHeight }, view, avoid);
    element.style.left = `${at.left - anchor.left}px`;
    element.style.top = `${at.top - anchor.top}px`;
    element.classList.add('is-placed');
  };

  return (
    <span className="zv-tooltip-wrap" onPointerEnter={(event) => place(event.currentTarget)}
      onFocus={(event) => place(event.currentTarget)}>
      {children}
      <span ref={tip} className="zv-tooltip" role="tooltip">{content}</span>
    </span>
  );
}
