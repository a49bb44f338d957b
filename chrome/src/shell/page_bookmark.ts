import { add_bookmark, remove_bookmark } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { Bookmark, TabView } from '../bridge/native_types';

/** The active tab's bookmark (when it shows a web page), and the star's toggle that adds or removes it. */
export function page_bookmark(active_tab: TabView | null, bookmarks: Bookmark[], read_bookmarks: () => void) {
  const active_url = active_tab?.url ?? '';
  const is_web_page = active_tab?.target.kind === 'web' && active_url !== '';
  const bookmark = is_web_page ? bookmarks.find((entry) => entry.url === active_url) : undefined;
  const toggle = (folder?: number) => {
    if (!active_tab || !is_web_page) return;
    const change = bookmark
      ? remove_bookmark(bookmark.id)
      : add_bookmark(active_url, active_tab.title || active_url, folder ?? null);
    change.then(read_bookmarks, log_failure(bookmark ? 'remove_bookmark failed:' : 'add_bookmark failed:'));
  };
  return { is_web_page, bookmark, toggle };
}
