import { Minus, Square, X } from 'lucide-react';
import { close_window, minimize_window, toggle_maximize_window } from '../bridge/platform';
import { log_failure } from '../bridge/log_failure';

const report = log_failure('window operation failed:');

/** Minimize, maximize and close, at the right end of the tab bar (every platform but macOS). */
export function WindowControls() {
  return (
    <div className="window-controls">
      <button type="button" className="window-button" aria-label="Minimize" title="Minimize"
        onClick={() => minimize_window().catch(report)}>
        <Minus size={14} aria-hidden="true" />
      </button>
      <button type="button" className="window-button" aria-label="Maximize" title="Maximize"
        onClick={() => toggle_maximize_window().catch(report)}>
        <Square size={11} aria-hidden="true" />
      </button>
      <button type="button" className="window-button window-close" aria-label="Close" title="Close"
        onClick={() => close_window().catch(report)}>
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
