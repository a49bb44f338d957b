import { useEffect, useState, type ReactNode } from 'react';
import { Copy, Minus, Square, X } from 'lucide-react';
import {
  close_window,
  is_window_maximized,
  listen_event,
  minimize_window,
  toggle_maximize_window,
  WINDOW_MAXIMIZED_EVENT,
} from '../bridge/platform';
import { log_failure } from '../bridge/log_failure';
import { Tooltip } from '../components/Tooltip';

const report = log_failure('window operation failed:');

/**
 * Whether the window is maximized: asked once at mount, then followed by the native side's
 * event. An event that arrives before the answer wins over it.
 */
function use_maximized(): boolean {
  const [maximized, set_maximized] = useState(false);
  useEffect(() => {
    let heard = false;
    let live = true;
    const remove = listen_event(WINDOW_MAXIMIZED_EVENT, (payload) => {
      heard = true;
      set_maximized(payload === true);
    });
    is_window_maximized().then((answer) => {
      if (live && !heard) set_maximized(answer === true);
    }, report);
    return () => {
      live = false;
      remove();
    };
  }, []);
  return maximized;
}

/**
 * Minimize, maximize (restore while maximized) and close, at the right end of the tab bar (every
 * platform but macOS). Their tips are the chrome's own, kept inside the window.
 */
export function WindowControls() {
  const maximized = use_maximized();
  return (
    <div className="window-controls" data-tooltip-avoid="">
      <WindowButton label="Minimize" on_press={minimize_window}>
        <Minus size={14} aria-hidden="true" />
      </WindowButton>
      <WindowButton label={maximized ? 'Restore' : 'Maximize'} on_press={toggle_maximize_window}>
        {maximized ? <Copy size={12} aria-hidden="true" /> : <Square size={11} aria-hidden="true" />}
      </WindowButton>
      <WindowButton label="Close" close on_press={close_window}>
        <X size={14} aria-hidden="true" />
      </WindowButton>
    </div>
  );
}

function WindowButton({ label, close = false, on_press, children }: {
  label: string;
  close?: boolean;
  on_press: () => Promise<void>;
  children: ReactNode;
}) {
  return (
    <Tooltip content={label}>
      <button type="button" className={close ? 'window-button window-close' : 'window-button'} aria-label={label}
        onClick={() => on_press().catch(report)}>
        {children}
      </button>
    </Tooltip>
  );
}
