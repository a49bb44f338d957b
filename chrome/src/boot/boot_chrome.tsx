import { StrictMode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { window_label } from '../bridge/platform';
import { SetupWindow } from '../setup/SetupWindow';
import { BrowserShell } from '../shell/BrowserShell';
import { apply_theme } from '../theme/theme_store';

/** The window label whose document shows the first-run view; every other label shows the browser. */
export const SETUP_WINDOW_LABEL = 'setup';

/**
 * Boots the chrome document into `container`: the theme goes onto the root element before any
 * view exists (so the first paint has the right palette), then the window's label, read once,
 * picks the view for the document's whole life.
 */
export function boot_chrome(container: HTMLElement): Root {
  apply_theme();
  const label = window_label();
  const root = createRoot(container);
  root.render(
    <StrictMode>{label === SETUP_WINDOW_LABEL ? <SetupWindow /> : <BrowserShell />}</StrictMode>,
  );
  return root;
}
