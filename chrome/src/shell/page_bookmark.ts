import { useEffect, useMemo, useRef, useState } from 'react';
import { add_bookmark, remove_bookmark } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { Bookmark, TabView } from '../bridge/native_types';

interface WaitingBookmark {
  tab_id: string;
  folder: number | null;
}

/**
 * What the last add or remove answered for a page's address: it holds until a list read after the
 * answer is shown. Reading the list back can take seconds where it is long, and the star has to
 * show the press at once (pressed again, it would otherwise add what was just added).
 */
interface AnsweredBookmark {
  url: string;
  bookmark: Bookmark | undefined;
  /** The number of the list read started after the answer. */
  read: number;
}

/**
 * Whether the tab's address and title are one page's: its page answered (the address is no try still
 * under way, such as a guessed https address that may fall back to http) and either finished loading
 * or reported its own title (until then the title is the address).
 */
export function page_settled(tab: TabView): boolean {
  return !tab.pending && (!tab.loading || tab.title !== tab.url);
}

/**
 * The active tab's bookmark (when it shows a web page), and the star's toggle that adds or removes it.
 * A bookmark asked for while the tab's page has not answered yet is added once it has, with that
 * page's address and title; it is dropped when the load fails or another tab becomes active.
 */
export function use_page_bookmark(
  active_tab: TabView | null,
  bookmarks: Bookmark[],
  bookmarks_read: number,
  read_bookmarks: () => number,
) {
  const active_url = active_tab?.url ?? '';
  const is_web_page = active_tab?.target.kind === 'web' && active_url !== '';
  const listed = useMemo(
    () => (is_web_page ? bookmarks.find((entry) => entry.url === active_url) : undefined),
    [is_web_page, bookmarks, active_url],
  );
  const [answered, set_answered] = useState<AnsweredBookmark | null>(null);
  const answer_holds = answered !== null && answered.url === active_url && bookmarks_read < answered.read;
  const bookmark = !is_web_page ? undefined : answer_holds ? answered.bookmark : listed;
  const waiting = useRef<WaitingBookmark | null>(null);

  const answer = (url: string, result: Bookmark | undefined) => set_answered({ url, bookmark: result, read: read_bookmarks() });

  const add = (tab: TabView, folder: number | null) => {
    const url = tab.url;
    add_bookmark(url, tab.title || url, folder).then((added) => answer(url, added), log_failure('add_bookmark failed:'));
  };

  useEffect(() => {
    const wait = waiting.current;
    if (wait === null) return;
    if (active_tab === null || active_tab.id !== wait.tab_id || active_tab.target.kind !== 'web') {
      waiting.current = null;
      return;
    }
    if (!page_settled(active_tab)) return;
    waiting.current = null;
    if (bookmark === undefined) add(active_tab, wait.folder);
  });

  const toggle = (folder?: number) => {
    if (!active_tab || !is_web_page) return;
    if (bookmark) {
      const url = active_url;
      remove_bookmark(bookmark.id).then(() => answer(url, undefined), log_failure('remove_bookmark failed:'));
      return;
    }
    if (!page_settled(active_tab)) {
      waiting.current = { tab_id: active_tab.id, folder: folder ?? null };
      return;
    }
    add(active_tab, folder ?? null);
  };
  return { is_web_page, bookmark, toggle };
}
