import { useEffect, useRef } from 'react';
import { shortcut_action_for_key } from '../actions/shortcut_keys';

/**
 * The document's key handler: every key-down that no earlier handler marked handled is looked up
 * in the key map; a key that names an action is marked handled and the action runs.
 */
export function use_browser_keys(run_action: (name: string) => void): void {
  const current = useRef(run_action);
  current.current = run_action;
  useEffect(() => {
    const on_key_down = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const action = shortcut_action_for_key(event);
      if (action === null) return;
      event.preventDefault();
      current.current(action);
    };
    window.addEventListener('keydown', on_key_down);
    return () => window.removeEventListener('keydown', on_key_down);
  }, []);
}
