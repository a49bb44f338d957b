import type { PermissionState, SitePermissionRecord } from '../bridge/native_types';

const DECISION_WORDS: Record<PermissionState, string> = { allow: 'Allowed', block: 'Blocked', ask: 'Ask' };

export function decision_word(state: PermissionState): string {
  return DECISION_WORDS[state] ?? 'Ask';
}

/** Whether any record differs from its default. */
export function has_custom_permissions(records: readonly SitePermissionRecord[]): boolean {
  return records.some((record) => record.state !== record.defaultState);
}

/** "Permissions set: Camera Allowed, Location Blocked", or null when nothing differs from its default. */
export function permission_summary(records: readonly SitePermissionRecord[]): string | null {
  const custom = records.filter((record) => record.state !== record.defaultState);
  if (custom.length === 0) return null;
  return 'Permissions set: ' + custom.map((record) => `${record.label} ${decision_word(record.state)}`).join(', ');
}
