import { useCallback, useEffect, useState } from 'react';
import { answer_permission, permission_prompts, tab_site_permissions } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { PermissionAnswer, PermissionPromptView, SitePermissionRecord, TabSitePermissions } from '../bridge/native_types';
import { origin_of } from '../suggestions/suggestions';

const NO_SITE: TabSitePermissions = { origin: null, records: [] };

/** Which page the site permissions were read for: the tab and the origin it showed. */
function site_key(active_id: string | null, active_url: string): string | null {
  return active_id === null ? null : `${active_id} ${origin_of(active_url) ?? ''}`;
}

/**
 * The waiting permission prompts of this window and the site permissions of the active tab, read
 * again whenever the permission counter is raised (by the permission events and after every answer)
 * and, for the site, whenever the active tab changes or goes to another origin. Records read for
 * another tab or origin are never shown, so a choice always goes to the origin on screen.
 */
export function use_permissions(active_id: string | null, active_url: string) {
  const [counter, set_counter] = useState(0);
  const [prompts, set_prompts] = useState<PermissionPromptView[]>([]);
  const [read, set_read] = useState<{ key: string | null; site: TabSitePermissions }>({ key: null, site: NO_SITE });
  const key = site_key(active_id, active_url);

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
    if (active_id === null || key === null) return;
    let live = true;
    tab_site_permissions(active_id).then((answer) => {
      if (live) set_read({ key, site: answer ?? NO_SITE });
    }, log_failure('tab_site_permissions failed:'));
    return () => {
      live = false;
    };
  }, [active_id, key, counter]);

  const answer = useCallback(
    (id: number, choice: PermissionAnswer) => {
      answer_permission(id, choice).catch(log_failure('answer_permission failed:')).finally(raise);
    },
    [raise],
  );

  /** Replaces the active tab's records with a changed list for the same origin. */
  const set_site_records = useCallback((origin: string, records: SitePermissionRecord[]) => {
    set_read((current) =>
      current.site.origin === origin && Array.isArray(records) ? { key: current.key, site: { origin, records } } : current,
    );
  }, []);

  const site = read.key === key ? read.site : NO_SITE;
  return { prompts, site, raise, answer, set_site_records };
}
