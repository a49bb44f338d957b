import { create_tab } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { PopupRequest } from '../bridge/native_types';
import { popup_address } from './popup_address';

/** A page's popup ("popup-requested") opens as a tab after the active one, if it is a web address. */
export function open_popup(payload: unknown, active_url: string | null) {
  const request = payload as Partial<PopupRequest> | null;
  if (!request || typeof request.url !== 'string') return;
  const url = popup_address(request.url, active_url);
  if (url === null) {
    console.error('[POPUP] dropped a popup address that is not http or https');
    return;
  }
  const predecessor = typeof request.predecessorVisitId === 'number' ? request.predecessorVisitId : undefined;
  create_tab(url, predecessor).catch(log_failure('create_tab failed:'));
}
