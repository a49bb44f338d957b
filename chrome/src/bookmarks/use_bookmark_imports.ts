import { useState } from 'react';
import * as bridge from '../bridge/chrome_command_bridge';
import type { FoundBookmarksFile } from '../bridge/native_types';
import { failure_text } from '../page_data/use_command_list';
import { browser_import_notice, export_notice, import_notice } from './bookmarks_page_rules';
import type { BookmarkList } from './use_bookmark_edits';

/** Bookmarks to and from files and other browsers, with the notice that says how it went. */
export function use_bookmark_imports(list: BookmarkList) {
  const [notice, set_notice] = useState<string | null>(null);
  const [found, set_found] = useState<FoundBookmarksFile[] | null>(null);
  const [looking, set_looking] = useState(false);

  // A file chosen and read or written: what it counted, or why it failed; nothing when cancelled.
  const with_file = (
    run: () => Promise<number | null>,
    notice_for: (answer: number | null) => string | null,
    failed: string,
  ) => {
    run().then(
      (answer) => {
        const text = notice_for(answer);
        if (text !== null) set_notice(text);
      },
      (failure) => set_notice(`${failed}: ${failure_text(failure)}`),
    );
  };
  const import_file = () => with_file(list.importFile, import_notice, 'Could not import');
  const export_file = () => with_file(list.exportFile, export_notice, 'Could not export');
  const look_for_browsers = async () => {
    set_notice(null);
    set_looking(true);
    try {
      const answer = await bridge.find_browser_bookmarks();
      const files = Array.isArray(answer) ? answer : [];
      set_found(files);
      if (files.length === 0) {
        set_notice('No Chromium-based bookmarks found on this machine. You can still choose a file to import.');
      }
    } catch (failure) {
      set_notice(`Could not search for bookmarks: ${failure_text(failure)}`);
    } finally {
      set_looking(false);
    }
  };
  const import_found = async (file: FoundBookmarksFile) => {
    try {
      const added = await bridge.import_found_bookmarks(file.path);
      set_notice(browser_import_notice(file.browser, added));
      await list.reload();
      const answer = await bridge.find_browser_bookmarks();
      set_found(Array.isArray(answer) ? answer : []);
    } catch (failure) {
      set_notice(`Could not import from ${file.browser}: ${failure_text(failure)}`);
    }
  };

  return {
    notice,
    dismiss_notice: () => set_notice(null),
    found,
    looking,
    import_file,
    export_file,
    look_for_browsers,
    import_found,
  };
}

export type BookmarkImports = ReturnType<typeof use_bookmark_imports>;
