// Where the address bar's rows are built: in a worker of their own where the engine offers one, so
// that scoring a large bookmark list never stands between a key and its echo; else (the unit tests'
// document) on the main thread, a turn after they were asked for. Either way the answer to a request
// that a newer one overtook is dropped.
import { INTERNAL_ROUTES, type InternalRoute } from '../address/internal_address';
import { pack_bookmarks, pack_visits } from './packed_lists';
import type { ListsMessage, RowsMessage, ToWorker } from './suggestion_messages';
import { build_suggestions, type Suggestion, type SuggestionContext } from './suggestions';

export interface SuggestionSource {
  /** The lists the next rows are built from; parts that did not change are not sent again. */
  set_lists(context: SuggestionContext): void;
  /** Builds the rows of `text`; `on_rows` runs with them unless another build was asked for first. */
  build(text: string, on_rows: (rows: Suggestion[]) => void): void;
}

export function create_suggestion_source(): SuggestionSource {
  const worker = start_worker();
  return worker ? worker_source(worker) : local_source();
}

function start_worker(): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./suggestion_worker.ts', import.meta.url), { type: 'module', name: 'suggestions' });
  } catch {
    return null;
  }
}

/** The latest request's callback, run only with that request's rows. */
class LatestRequest {
  private count = 0;
  private waiting: ((rows: Suggestion[]) => void) | null = null;

  next(on_rows: (rows: Suggestion[]) => void): number {
    this.waiting = on_rows;
    return ++this.count;
  }

  is_latest(request: number): boolean {
    return request === this.count && this.waiting !== null;
  }

  answer(request: number, rows: Suggestion[]) {
    const deliver = this.waiting;
    if (request !== this.count || deliver === null) return;
    this.waiting = null;
    deliver(rows);
  }
}

function worker_source(worker: Worker): SuggestionSource {
  const requests = new LatestRequest();
  let sent: SuggestionContext | null = null;
  const post = (message: ToWorker) => worker.postMessage(message);
  worker.onmessage = (event: MessageEvent<RowsMessage>) => requests.answer(event.data.request, event.data.rows);
  return {
    set_lists(context) {
      const message: ListsMessage = { type: 'lists' };
      if (sent?.bookmarks !== context.bookmarks) message.bookmarks = pack_bookmarks(context.bookmarks);
      if (sent?.history !== context.history) message.history = pack_visits(context.history);
      if (sent?.tabs !== context.tabs) message.tabs = context.tabs.map(({ id, url, title }) => ({ id, url, title }));
      if (sent?.engine_label !== context.engine_label) message.engine_label = context.engine_label;
      if (sent?.route_title !== context.route_title) message.route_titles = route_titles(context.route_title);
      sent = context;
      post(message);
    },
    build(text, on_rows) {
      post({ type: 'build', request: requests.next(on_rows), text });
    },
  };
}

function local_source(): SuggestionSource {
  const requests = new LatestRequest();
  let lists: SuggestionContext | null = null;
  return {
    set_lists(context) {
      lists = context;
    },
    build(text, on_rows) {
      const request = requests.next(on_rows);
      const context = lists;
      setTimeout(() => {
        if (requests.is_latest(request)) requests.answer(request, context ? build_suggestions(text, context) : []);
      }, 0);
    },
  };
}

function route_titles(title: (route: InternalRoute) => string): Partial<Record<InternalRoute, string>> {
  return Object.fromEntries(INTERNAL_ROUTES.map((route) => [route, title(route)]));
}
