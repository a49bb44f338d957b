import { useEffect, useRef } from 'react';
import { browser_ui_ready, bui_complete, get_tabs } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import { listen_event } from '../bridge/platform';
import { reload_theme_preference } from '../theme/theme_store';

export const BUI_COMPLETED_EVENT = 'bui-completed';

/**
 * The ready handshake: the "bui-completed" listener is registered before bui_complete is asked,
 * so a completion cannot fall between the two. The ready step (browser_ui_ready, then get_tabs)
 * runs at most once per view, from whichever comes first: bui_complete answering true, or
 * "bui-completed" (after the theme preference is read again). Answers that arrive after the view
 * unmounted are dropped.
 */
export function use_ready_handshake(apply_tabs: (list: unknown) => void): void {
  const ready_started = useRef(false);
  const mounted = useRef(false);
  const apply = useRef(apply_tabs);
  apply.current = apply_tabs;

  useEffect(() => {
    mounted.current = true;

    const run_ready_step = () => {
      if (ready_started.current || !mounted.current) return;
      ready_started.current = true;
      browser_ui_ready()
        .then(() => {
          if (!mounted.current) return;
          return get_tabs().then((list) => {
            if (mounted.current) apply.current(list);
          }, log_failure('get_tabs failed:'));
        })
        .catch(log_failure('browser_ui_ready failed:'));
    };

    const stop_listening = listen_event(BUI_COMPLETED_EVENT, () => {
      reload_theme_preference();
      run_ready_step();
    });
    bui_complete().then((complete) => {
      if (complete === true) run_ready_step();
    }, log_failure('bui_complete failed:'));

    return () => {
      mounted.current = false;
      stop_listening();
    };
  }, []);
}
