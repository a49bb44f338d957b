import { useEffect, useState } from 'react';
import { previous_run } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';

/** Whether the previous run ended uncleanly (read once at mount; a failure leaves the notice off). */
export function use_crash_notice(): boolean {
  const [unclean, set_unclean] = useState(false);
  useEffect(() => {
    let live = true;
    previous_run().then((run) => {
      if (live) set_unclean(run?.outcome === 'unclean');
    }, log_failure('crash state:'));
    return () => {
      live = false;
    };
  }, []);
  return unclean;
}
