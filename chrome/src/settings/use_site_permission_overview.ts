import { useCallback, useEffect, useState } from 'react';
import * as bridge from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { SitePermissionRecord } from '../bridge/native_types';
import { listen_event } from '../bridge/platform';

export interface SiteDecisions {
  origin: string;
  /** The rows whose state differs from their default; may be empty. */
  records: SitePermissionRecord[];
}

/** Every origin with stored decisions and, per origin, the rows that differ from their default. */
export async function read_site_permission_overview(): Promise<SiteDecisions[]> {
  const origins = await bridge.permission_sites();
  return Promise.all(
    (Array.isArray(origins) ? origins : []).map(async (origin) => {
      const rows = await bridge.site_permissions(origin);
      return { origin, records: (Array.isArray(rows) ? rows : []).filter((row) => row.state !== row.defaultState) };
    }),
  );
}

/**
 * The overview of stored site decisions: null until read, read again on every
 * "permission-changed"; a failed read keeps the previous overview.
 */
export function use_site_permission_overview() {
  const [overview, set_overview] = useState<SiteDecisions[] | null>(null);
  const load = useCallback(() => {
    read_site_permission_overview().then(set_overview, log_failure('site permission overview failed:'));
  }, []);
  useEffect(() => {
    load();
    const remove = listen_event('permission-changed', load);
    return () => {
      try {
        remove();
      } catch {
        // The listener went with its document.
      }
    };
  }, [load]);
  const reset = (origin: string) =>
    bridge.reset_site_permissions(origin).then(load, log_failure('reset_site_permissions failed:'));
  const reset_all = () => bridge.reset_all_site_permissions().then(load, log_failure('reset_all_site_permissions failed:'));
  return { overview, reset, reset_all };
}
