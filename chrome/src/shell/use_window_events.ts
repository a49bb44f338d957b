import { useEffect, useRef } from 'react';
import { listen_event, WINDOW_BLUR_EVENT, WINDOW_FOCUS_EVENT } from '../bridge/platform';

export interface WindowEventHandlers {
  on_tabs_changed(payload: unknown): void;
  on_popup_requested(payload: unknown): void;
  on_shortcut(payload: unknown): void;
  on_find_changed(payload: unknown): void;
  on_permissions_changed(): void;
  on_focus_changed(focused: boolean): void;
}

/**
 * The native events of this window that the shell follows, registered once at mount; each
 * arrival calls the newest handler, so it acts on the shell's current state.
 */
export function use_window_events(handlers: WindowEventHandlers): void {
  const current = useRef(handlers);
  current.current = handlers;

  useEffect(() => {
    const removers = [
      listen_event('tabs-changed', (payload) => current.current.on_tabs_changed(payload)),
      listen_event('popup-requested', (payload) => current.current.on_popup_requested(payload)),
      listen_event('shortcut', (payload) => current.current.on_shortcut(payload)),
      listen_event('find-changed', (payload) => current.current.on_find_changed(payload)),
      listen_event('permission-requested', () => current.current.on_permissions_changed()),
      listen_event('permission-changed', () => current.current.on_permissions_changed()),
      listen_event(WINDOW_FOCUS_EVENT, () => current.current.on_focus_changed(true)),
      listen_event(WINDOW_BLUR_EVENT, () => current.current.on_focus_changed(false)),
    ];
    return () => removers.forEach((remove) => remove());
  }, []);
}
