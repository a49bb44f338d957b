import { start_dragging_window, toggle_maximize_window } from '../bridge/platform';

const NO_DRAG_TAGS = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
const NO_DRAG_ROLES = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']);

function is_editable(element: Element): boolean {
  if (element instanceof HTMLElement && element.isContentEditable) return true;
  const editable = element.getAttribute('contenteditable');
  return editable !== null && editable !== 'false';
}

/**
 * Whether a press on `target` may move the window: false as soon as the target or one of its
 * ancestors is a control, editable, or marked "data-no-drag"; true for the free chrome around them.
 */
export function is_window_drag_spot(target: EventTarget | null): boolean {
  let node: Node | null = target instanceof Node ? target : null;
  for (; node; node = node.parentNode) {
    if (!(node instanceof Element)) continue;
    if (node.hasAttribute('data-no-drag') || NO_DRAG_TAGS.has(node.tagName)) return false;
    if (is_editable(node)) return false;
    const role = node.getAttribute('role');
    if (role && NO_DRAG_ROLES.has(role)) return false;
  }
  return true;
}

function report(failure: unknown): void {
  console.error('window operation failed:', failure);
}

/** Where a double press began on macOS, where the release decides; null otherwise. */
let mac_double_press: { x: number; y: number } | null = null;

/**
 * Mouse-down handler of the chrome's free areas: a first press of the primary button moves the
 * window with the platform's own drag loop. A second (and each further) press toggles maximize at
 * once, except on macOS, where the release that follows decides (see `on_window_drag_release`).
 */
export function on_window_drag_press(event: MouseEvent, platform: string | null = null): void {
  if (event.button !== 0 || !is_window_drag_spot(event.target)) return;
  event.preventDefault();
  if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  if (event.detail >= 2) {
    if (platform === 'macos') {
      mac_double_press = { x: event.clientX, y: event.clientY };
    } else {
      toggle_maximize_window().catch(report);
    }
  } else {
    start_dragging_window().catch(report);
  }
}

/** macOS only: a double click toggles maximize when it is released where it was pressed. */
export function on_window_drag_release(event: MouseEvent): void {
  const pressed = mac_double_press;
  mac_double_press = null;
  if (!pressed || event.button !== 0 || event.detail !== 2) return;
  if (event.clientX !== pressed.x || event.clientY !== pressed.y || !is_window_drag_spot(event.target)) return;
  toggle_maximize_window().catch(report);
}
