// Builds the address bar's suggestion rows off the chrome's main thread, so that neither a large
// bookmark list nor a busy machine holds up the typed text. Requests that a newer one overtook
// while this worker was busy are dropped unbuilt.
import type { InternalRoute } from '../address/internal_address';
import { unpack_bookmarks, unpack_visits } from './packed_lists';
import type { RowsMessage, ToWorker } from './suggestion_messages';
import { build_suggestions, prepare_suggestion_lists, type SuggestionContext } from './suggestions';

const context: SuggestionContext = { history: [], bookmarks: [], tabs: [], engine_label: '', route_title: (route) => route };
let route_titles: Partial<Record<InternalRoute, string>> = {};
context.route_title = (route) => route_titles[route] ?? route;

let waiting: { request: number; text: string } | null = null;

function build_latest() {
  const job = waiting;
  waiting = null;
  if (job === null) return;
  const message: RowsMessage = { request: job.request, rows: build_suggestions(job.text, context) };
  self.postMessage(message);
}

self.onmessage = (event: MessageEvent<ToWorker>) => {
  const message = event.data;
  if (message.type === 'build') {
    // Messages that came meanwhile are read before the build runs: a later request replaces this one.
    if (waiting === null) setTimeout(build_latest, 0);
    waiting = { request: message.request, text: message.text };
    return;
  }
  if (message.bookmarks) context.bookmarks = unpack_bookmarks(message.bookmarks);
  if (message.history) context.history = unpack_visits(message.history);
  if (message.tabs) context.tabs = message.tabs;
  if (message.engine_label !== undefined) context.engine_label = message.engine_label;
  if (message.route_titles) route_titles = message.route_titles;
  prepare_suggestion_lists(context);
};
