/**
 * Where the keyboard goes back to when the tab search closes: the page (its keys reached the chrome
 * through the page's shortcut), an element of the chrome, or nowhere in particular.
 */
export type FocusReturn = 'page' | HTMLElement | null;

/** The chrome element that holds the focus now, unless that is the document itself or lies inside `panel`. */
export function focus_holder(active: Element | null, panel: Element | null): HTMLElement | null {
  if (!(active instanceof HTMLElement) || active === active.ownerDocument.body) return null;
  if (panel?.contains(active)) return null;
  return active;
}

/**
 * Takes the focus from `field` and hands it back. Does nothing when the focus has already moved
 * elsewhere (a click on another part of the chrome while the panel was open): that choice stands.
 */
export function give_focus_back(to: FocusReturn, field: HTMLElement | null, focus_page: () => void): void {
  if (field === null || field.ownerDocument.activeElement !== field) return;
  field.blur();
  if (to === 'page') focus_page();
  else if (to !== null && to.isConnected && !to.matches(':disabled')) to.focus({ preventScroll: true });
}
