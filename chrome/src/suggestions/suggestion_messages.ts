// What the chrome and the suggestion worker say to each other.
import type { InternalRoute } from '../address/internal_address';
import type { PackedBookmarks, PackedVisits } from './packed_lists';
import type { Suggestion, SuggestionTab } from './suggestions';

/** The lists the rows are built from; each part is sent only when it changed. */
export interface ListsMessage {
  type: 'lists';
  bookmarks?: PackedBookmarks;
  history?: PackedVisits;
  tabs?: SuggestionTab[];
  engine_label?: string;
  route_titles?: Partial<Record<InternalRoute, string>>;
}

/** Build the rows of `text`; only the latest request still waiting is built. */
export interface BuildMessage {
  type: 'build';
  request: number;
  text: string;
}

export type ToWorker = ListsMessage | BuildMessage;

export interface RowsMessage {
  request: number;
  rows: Suggestion[];
}
