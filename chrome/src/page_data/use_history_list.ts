import { clear_history, clear_history_since, get_history, remove_visit } from '../bridge/chrome_command_bridge';
import type { HistoryEntry } from '../bridge/native_types';
import { use_command_list } from './use_command_list';

/** The history, with its changes; each change reads the list again after it succeeded. */
export function use_history_list() {
  const list = use_command_list<HistoryEntry>(get_history);
  return {
    ...list,
    clear: async () => {
      await clear_history();
      await list.reload();
    },
    remove: async (url: string, visitedAt: number) => {
      await remove_visit(url, visitedAt);
      await list.reload();
    },
    clearSince: async (since: number) => {
      await clear_history_since(since);
      await list.reload();
    },
  };
}
