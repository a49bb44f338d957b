// The document's sign-in status, shared by every view of this chrome document that shows it.
// Started once, by the first reader: it listens for "mirravel-id-auth-result" and reads
// account_status once; each arrival of the event reads it again.
import { account_status } from '../bridge/chrome_command_bridge';
import type { AccountStatus } from '../bridge/native_types';
import { listen_event } from '../bridge/platform';

export const AUTH_RESULT_EVENT = 'mirravel-id-auth-result';

let status: AccountStatus | null = null;
let started = false;
const listeners = new Set<() => void>();

export function current_account_status(): AccountStatus | null {
  return status;
}

export function subscribe_account_status(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Reads account_status; keeps the last answer and rejects to the caller on failure. */
export async function refresh_account_status(): Promise<AccountStatus | null> {
  try {
    status = await account_status();
  } catch (failure) {
    console.error('Could not refresh Mirravel ID account status:', failure);
    throw failure;
  }
  for (const listener of [...listeners]) listener();
  return status;
}

/** Starts the store at most once per document. */
export function start_account_store(): void {
  if (started) return;
  started = true;
  listen_event(AUTH_RESULT_EVENT, () => {
    refresh_account_status().catch(() => {});
  });
  refresh_account_status().catch(() => {});
}
