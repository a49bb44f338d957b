import { describe, expect, it } from 'vitest';
import { tooltip_place, type Box } from '../../src/components/tooltip_place';

// A 1100 x 720 window whose buttons take the right end of the 40 px tab bar.
const VIEW = { width: 1100, height: 720 };
const WINDOW_BUTTONS: Box = { left: 968, top: 0, width: 132, height: 40 };
const TIP = { width: 80, height: 28 };
const toolbar_button = (left: number): Box => ({ left, top: 52, width: 32, height: 32 });

describe('tooltip_place', () => {
  it.each<[string, Box, Box[], { left: number; top: number }]>([
    ['above a button in the middle, centred', toolbar_button(500), [WINDOW_BUTTONS], { left: 476, top: 15 }],
    ['above a button at the left edge, shifted inside', toolbar_button(0), [WINDOW_BUTTONS], { left: 4, top: 15 }],
    ['above a button at the right edge without window buttons, shifted inside', toolbar_button(1066), [], { left: 1016, top: 15 }],
    ['left of the rightmost button, off the window buttons', toolbar_button(1066), [WINDOW_BUTTONS], { left: 977, top: 54 }],
    ['right of a button at the top left corner', { left: 0, top: 0, width: 32, height: 32 }, [], { left: 41, top: 4 }],
    ['below a window button, inside the window', { left: 1056, top: 0, width: 44, height: 40 }, [WINDOW_BUTTONS], { left: 1016, top: 49 }],
  ])('%s', (_case, anchor, avoid, place) => {
    expect(tooltip_place(anchor, TIP, VIEW, avoid)).toEqual(place);
  });

  it('goes below, inside the window, where neither above nor beside has room', () => {
    const narrow = { width: 100, height: 720 };
    expect(tooltip_place({ left: 34, top: 0, width: 32, height: 32 }, TIP, narrow)).toEqual({ left: 10, top: 41 });
  });

  it('never leaves a window narrower than the tip at the left', () => {
    expect(tooltip_place(toolbar_button(10), TIP, { width: 60, height: 720 }).left).toBe(4);
  });
});
