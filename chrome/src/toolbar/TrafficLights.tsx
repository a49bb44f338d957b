import { close_window, minimize_window, toggle_maximize_window } from '../bridge/platform';
import { log_failure } from '../bridge/log_failure';
import { class_names } from '../components/class_names';

const report = log_failure('window operation failed:');

const LIGHTS = [
  { name: 'Close', kind: 'close', glyph: 'M3.7 3.7 10.3 10.3M10.3 3.7 3.7 10.3', run: close_window },
  { name: 'Minimize', kind: 'minimize', glyph: 'M3.5 7 10.5 7', run: minimize_window },
  { name: 'Zoom', kind: 'zoom', glyph: 'M3.5 7 10.5 7M7 3.5 7 10.5', run: toggle_maximize_window },
] as const;

/** The macOS window buttons at the very left of the tab bar; greyed out while the window is not focused. */
export function TrafficLights({ focused }: { focused: boolean }) {
  return (
    <div className={class_names('traffic-lights', !focused && 'is-unfocused')} data-tooltip-avoid="">
      {LIGHTS.map(({ name, kind, glyph, run }) => (
        <button key={kind} type="button" className={`traffic-light traffic-light-${kind}`} aria-label={name} title={name}
          onClick={() => run().catch(report)}>
          <svg viewBox="0 0 14 14" aria-hidden="true"><path d={glyph} /></svg>
        </button>
      ))}
    </div>
  );
}
