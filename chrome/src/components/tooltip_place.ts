// Where a tooltip goes: the chrome draws its tips inside its own web view, so a tip must stay
// inside the window and must not cover the window's own buttons.

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface TipSize {
  width: number;
  height: number;
}

/** The gap between a tip and the element it describes. */
export const TIP_GAP = 9;
/** The least room kept between a tip and the window's edge. */
export const TIP_MARGIN = 4;

function overlaps(a: Box, b: Box): boolean {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

function inside(box: Box, view: TipSize): boolean {
  return box.left >= 0 && box.top >= 0 && box.left + box.width <= view.width && box.top + box.height <= view.height;
}

function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, Math.max(low, high)));
}

/**
 * The tip's place in window coordinates. It goes above its anchor, centred and shifted sideways to
 * stay inside the window; where that would cover one of the `avoid` boxes (the window buttons) or
 * leave the window at the top, it goes beside the anchor instead, to the left first, then to the
 * right, and last below it (so the window buttons' own tips show under them).
 */
export function tooltip_place(anchor: Box, tip: TipSize, view: TipSize, avoid: readonly Box[] = []): { left: number; top: number } {
  const fit_x = (left: number) => clamp(left, TIP_MARGIN, view.width - tip.width - TIP_MARGIN);
  const fit_y = (top: number) => clamp(top, TIP_MARGIN, view.height - tip.height - TIP_MARGIN);
  const middle_y = anchor.top + anchor.height / 2 - tip.height / 2;
  const centred_x = fit_x(anchor.left + anchor.width / 2 - tip.width / 2);
  const below: Box = { left: centred_x, top: anchor.top + anchor.height + TIP_GAP, ...tip };
  const candidates: Box[] = [
    { left: centred_x, top: anchor.top - TIP_GAP - tip.height, ...tip },
    { left: anchor.left - TIP_GAP - tip.width, top: fit_y(middle_y), ...tip },
    { left: anchor.left + anchor.width + TIP_GAP, top: fit_y(middle_y), ...tip },
    below,
  ];
  const free = candidates.find((box) => inside(box, view) && !avoid.some((other) => overlaps(box, other)));
  return free ? { left: free.left, top: free.top } : { left: below.left, top: fit_y(below.top) };
}
