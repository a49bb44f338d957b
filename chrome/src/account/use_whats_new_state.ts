import { useCallback, useEffect, useState } from 'react';
import { whats_new_state } from '../bridge/chrome_command_bridge';
import type { WhatsNewState } from '../bridge/native_types';

/** The document's own event, fired after the notes were marked seen in this window. */
export const WHATS_NEW_SEEN_EVENT = 'quorvane:whats-new-seen';

export function announce_whats_new_seen(): void {
  window.dispatchEvent(new Event(WHATS_NEW_SEEN_EVENT));
}

/** The what's-new state, read at mount and again when this document marks the notes seen. */
export function use_whats_new_state() {
  const [state, set_state] = useState<WhatsNewState | null>(null);
  const reload = useCallback(() => {
    whats_new_state().then(set_state, (failure: unknown) => {
      console.error('whats_new_state failed:', failure);
      set_state(null);
    });
  }, []);
  useEffect(() => {
    reload();
    window.addEventListener(WHATS_NEW_SEEN_EVENT, reload);
    return () => window.removeEventListener(WHATS_NEW_SEEN_EVENT, reload);
  }, [reload]);
  return { state, unseen: state?.unseen ?? false, reload };
}
