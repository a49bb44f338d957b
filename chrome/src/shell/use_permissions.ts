import { useCallback, useEffect, useState } from 'react';
import { answer_permission, permission_prompts, tab_site_permissions } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { PermissionAnswer, PermissionPromptView, SitePermissionRecord, TabSitePermissions } from '../bridge/native_types';

const NO_SITE: TabSitePermissions = { origin: null, records: [] };

/**
 * The waiting permission prompts of this window and the site permissions of the active tab, read
 * again whenever the permission counter is raised (by the permission events and after every answer)
 * and, for the site, whenever the active tab changes.
 */
export function use_permissions(active_id: string | null) {
  const [counter, set_counter] = useState(0);
  const [prompts, set_prompts] = useState<PermissionPromptView[]>([]);
  const [site, set_site] = useState<TabSitePermissions>(NO_SITE);

  const raise = useCallback(() => set_counter((value) => value + 1), []);

  useEffect(() => {
    let live = true;
    permission_prompts().then((list) => {
      if (live) set_prompts(Array.isArray(list) ? list : []);
    }, log_failure('permission_prompts failed:'));
    return () => {
      live = false;
    };
  }, [counter]);

  useEffect(() => {
    if (active_id === null) {
      set_site(NO_SITE);
      return;
    }
    let live = true;
    tab_site_permissions(active_id).then((answer) => {
      if (live) set_site(answer ?? NO_SITE);
    }, log_failure('tab_site_permissions failed:'));
    return () => {
      live = false;
    };
  }, [active_id, counter]);

  const answer = useCallback(
    (id: number, choice: PermissionAnswer) => {
      answer_permission(id, choice).catch(log_failure('answer_permission failed:')).finally(raise);
    },
    [raise],
  );

  /** Replaces the active tab's records with a changed list for the same origin. */
  const set_site_records = useCallback((origin: string, records: SitePermissionRecord[]) => {
    set_site((current) => (current.origin === origin && Array.isArray(records) ? { origin, records } : current));
  }, []);

  return { prompts, site, raise, answer, set_site_records };
}
