import { useEffect, useSyncExternalStore } from 'react';
import type { AccountStatus } from '../bridge/native_types';
import { current_account_status, start_account_store, subscribe_account_status } from './account_store';

/** The document's sign-in status (null while unknown); the first caller starts the store. */
export function use_account_status(): AccountStatus | null {
  useEffect(start_account_store, []);
  return useSyncExternalStore(subscribe_account_status, current_account_status);
}
