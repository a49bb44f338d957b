// The only module that touches the page bridge the native side injects at document start
// (`window.__QUORVANE__`). Every other module reaches the native side through the functions
// here: the command wrappers (chrome_command_bridge.ts), event listening, the window's label and
// its window operations. The bridge is read on every call, not captured at import, so a document
// without it (a page opened outside the program) fails per call with a clear error instead of
// failing to load.

/** The object the native side defines, frozen, before any chrome script runs. */
export interface QuorvaneBridge {
  readonly label: string;
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  readonly window: {
    startDragging(): Promise<void>;
    toggleMaximize(): Promise<void>;
    isMaximized(): Promise<boolean>;
    minimize(): Promise<void>;
    close(): Promise<void>;
  };
}

declare global {
  interface Window {
    __QUORVANE__?: QuorvaneBridge;
    /** Set once, by the browser shell, at its first animation frame; read by the first-paint benchmark. */
    __quorvaneFirstPaint?: number;
  }
}

const BRIDGE_MISSING = 'the page bridge is not available in this document';

function page_bridge(): QuorvaneBridge | undefined {
  return window.__QUORVANE__;
}

function window_operation<T>(run: (operations: QuorvaneBridge['window']) => Promise<T>): Promise<T> {
  const bridge = page_bridge();
  if (!bridge) return Promise.reject(BRIDGE_MISSING);
  return run(bridge.window);
}

/**
 * The label of the window this document belongs to ("main", "setup", "window-3", ...).
 * Without a bridge there is no window: the empty label, which selects the browser shell.
 */
export function window_label(): string {
  const label = page_bridge()?.label;
  return typeof label === 'string' ? label : '';
}

/** Sends one command; resolves with its JSON answer, rejects with the native error text. */
export function invoke_command(command: string, args: Record<string, unknown>): Promise<unknown> {
  const bridge = page_bridge();
  if (!bridge) return Promise.reject(BRIDGE_MISSING);
  return bridge.invoke(command, args);
}

/**
 * Listens to a named event sent to every chrome view or to this window; answers the remover.
 * Without a bridge nothing can arrive, and the remover does nothing.
 */
export function listen_event(event: string, handler: (payload: unknown) => void): () => void {
  const bridge = page_bridge();
  if (!bridge) return () => {};
  return bridge.listen(event, handler);
}

/** The window's own focus and blur events, as the native side names them. */
export const WINDOW_FOCUS_EVENT = 'quorvane://focus';
export const WINDOW_BLUR_EVENT = 'quorvane://blur';
/** Sent when the window is maximized or restored; the payload is whether it is maximized now. */
export const WINDOW_MAXIMIZED_EVENT = 'quorvane://maximized';

/** Moves the window from the last primary-button press in this view. */
export function start_dragging_window(): Promise<void> {
  return window_operation((operations) => operations.startDragging());
}

export function toggle_maximize_window(): Promise<void> {
  return window_operation((operations) => operations.toggleMaximize());
}

/** Whether the window is maximized now. */
export function is_window_maximized(): Promise<boolean> {
  return window_operation((operations) => operations.isMaximized());
}

export function minimize_window(): Promise<void> {
  return window_operation((operations) => operations.minimize());
}

export function close_window(): Promise<void> {
  return window_operation((operations) => operations.close());
}
