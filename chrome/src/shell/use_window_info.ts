import { useEffect, useState } from 'react';
import { window_info } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { WindowInfo } from '../bridge/native_types';
import { force_theme } from '../theme/theme_store';

export interface WindowFacts {
  info: WindowInfo | null;
  /** window_info was refused: the window's facts will not arrive. */
  failed: boolean;
}

/** The window's facts, read once at mount; a private window forces the dark theme. */
export function use_window_info(): WindowFacts {
  const [facts, set_facts] = useState<WindowFacts>({ info: null, failed: false });
  useEffect(() => {
    let live = true;
    window_info().then(
      (answer) => {
        if (!live || !answer) return;
        set_facts({ info: answer, failed: false });
        if (answer.isPrivate === true) force_theme('dark');
      },
      (failure: unknown) => {
        log_failure('window_info failed:')(failure);
        if (live) set_facts({ info: null, failed: true });
      },
    );
    return () => {
      live = false;
    };
  }, []);
  return facts;
}
