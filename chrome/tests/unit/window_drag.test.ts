import { describe, expect, it } from 'vitest';
import { is_window_drag_spot } from '../../src/shell/window_drag';

function chrome(markup: string): HTMLElement {
  const bar = document.createElement('header');
  bar.innerHTML = markup;
  return bar;
}

describe('is_window_drag_spot', () => {
  it.each([
    ['the free bar itself', '<div id="t"></div>', true],
    ['plain text in the bar', '<span><b id="t">Quorvane</b></span>', true],
    ['an icon inside a button', '<button><svg id="t"></svg></button>', false],
    ['a link', '<a href="#"><span id="t">x</span></a>', false],
    ['a field', '<input id="t">', false],
    ['a tab by role', '<div role="tab"><span id="t">Tab</span></div>', false],
    ['a panel marked data-no-drag', '<div data-no-drag><div><span id="t">x</span></div></div>', false],
    ['editable content', '<div contenteditable="true"><span id="t">x</span></div>', false],
  ])('%s: %s', (_case, markup, expected) => {
    const bar = chrome(markup);
    document.body.append(bar);
    const target = bar.querySelector('#t') ?? bar;
    expect(is_window_drag_spot(target)).toBe(expected);
    bar.remove();
  });
});
