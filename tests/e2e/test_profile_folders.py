"""Every folder and file the program and its engine create is the user's alone."""

import os
import stat
import unittest

from harness import APP_ID, ProgramTestCase
from pages import PageServer


class ProfileFolders(ProgramTestCase):
    first_run = True

    def setUp(self):
        super().setUp()
        self.server = PageServer()
        # The usual desktop mask, which would leave new folders readable by every local user.
        self.previous_mask = os.umask(0o022)

    def tearDown(self):
        os.umask(self.previous_mask)
        self.server.close()
        super().tearDown()

    def test_data_cache_and_site_storage_are_owner_only_after_a_page_loaded(self):
        browser = self.start()
        browser.wait_for(lambda: browser.windows().get("setup", {}).get("visible"), what="the setup window")
        browser.wait_for_chrome("setup")
        browser.value("complete_bui", window="setup")
        browser.wait_for(lambda: browser.windows().get("main", {}).get("visible"), what="main shown")
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        tab_id = browser.value("create_tab", {"url": self.server.url("/one.html")})["id"]
        browser.wait_for(lambda: any(t["id"] == tab_id and t["title"] == "Page One" and not t["loading"]
                                     for t in browser.value("get_tabs")), what="the page loaded")
        # The page leaves something in the site's storage.
        browser.request("eval_tab", tab=tab_id, script="localStorage.setItem('kept', 'yes'), 1")
        self.assertEqual(browser.quit(), 0)

        data = self.home.root / "data" / APP_ID
        cache = self.home.root / "cache" / APP_ID
        self.assertTrue((data / "profiles").is_dir())
        self.assertTrue(cache.is_dir())
        seen, open_to_others = [], []
        for top in (data, cache):
            seen.append(top)
            for folder, folders, files in os.walk(top):
                seen.extend(os.path.join(folder, name) for name in folders + files)
        for path in seen:
            mode = os.lstat(path).st_mode
            if stat.S_ISLNK(mode):
                continue
            if mode & 0o077:
                open_to_others.append(f"{oct(stat.S_IMODE(mode))} {os.path.relpath(path, self.home.root)}")
        self.assertGreater(len([p for p in seen if os.path.isfile(p) and "profiles" in str(p)]), 0)
        self.assertEqual(open_to_others, [])


if __name__ == "__main__":
    unittest.main()
