import type { FindState } from '../bridge/native_types';

/** The text of the find bar's count; the first rule that applies wins. */
export function find_count_text(state: FindState | null, query: string): string {
  if (!state || !state.open) return '';
  if (state.support === 'unsupported') return 'Not available here';
  if (state.support === 'unavailable') return 'Page not responding';
  if (query.trim() === '') return '';
  if (state.match_count === 0) return 'No results';
  return `${state.current_match} / ${state.match_count}`;
}

/** Previous and next are enabled only while the page answered with at least one match. */
export function find_can_step(state: FindState | null): boolean {
  return state !== null && state.support === 'supported' && state.match_count > 0;
}
