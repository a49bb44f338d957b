import { clear_downloads, control_download, get_downloads, remove_download, type DownloadAction } from '../bridge/chrome_command_bridge';
import type { Download } from '../bridge/native_types';
import { use_command_list } from './use_command_list';

/** The downloads, read again on every "downloads-changed". */
export function use_download_list() {
  const list = use_command_list<Download>(get_downloads, 'downloads-changed');
  return {
    ...list,
    clear: async () => {
      await clear_downloads();
      await list.reload();
    },
    remove: async (id: number) => {
      await remove_download(id);
      await list.reload();
    },
    // The native side announces the new state with "downloads-changed".
    control: async (id: number, action: DownloadAction) => {
      await control_download(id, action);
    },
  };
}
