/*
 * Tests the records kept per window and the decisions drawn from them. Two lists take part, each
 * reached through with(): state.windows holds the tab strips and creates a record when a label is
 * first asked for, while the window manager's registered list holds each window's profile and
 * kind. Tab lookups use the first list; storage, privacy and record keeping use the second. A
 * label can be in one and not in the other, so put_tabs registers no window.
 */
#include "browser/browser_state.h"

#include <gtest/gtest.h>

#include "browser_fixture.h"

namespace qv::browser {
namespace {

using testing::BrowserTest;
using testing::web_tab;

// Lets the tests tell a lookup that only searches from one that adds a record. The size is copied
// out, so no reference to the list leaves the callback.
std::size_t record_count(BrowserState& state) {
  return state.windows.with([](std::vector<BrowserWindow>& windows) { return windows.size(); });
}

TEST(BrowserStateRecords, NewWindowRecordHasTheDefaults) {
  std::vector<BrowserWindow> windows;
  // The reference points into the vector, so it is good only until another record is added.
  const BrowserWindow& record = window_record(windows, "window-3");
  EXPECT_EQ(record.label, "window-3");
  EXPECT_TRUE(record.tabs.empty());
  // Values that were not set yet are kept apart from zero: zoom and chrome height start with no
  // value, while the panel width and find height start at 0.
  EXPECT_EQ(record.zoom, std::nullopt);
  EXPECT_EQ(record.active_tab, std::nullopt);
  EXPECT_EQ(record.pending_drag, std::nullopt);
  EXPECT_EQ(record.chrome_height, std::nullopt);
  EXPECT_EQ(record.panel_width, 0.0);
  EXPECT_EQ(record.find_height, 0.0);
  EXPECT_EQ(record.find.support, FindSupport::Unsupported);
  EXPECT_FALSE(record.find.open);
  EXPECT_EQ(&window_record(windows, "window-3"), &windows[0]);  // found again, not added twice
}

TEST(BrowserStateRecords, TabIdentifiersCountFromOneAndAreNeverReused) {
  BrowserState state;
  // No tab is opened here: each call by itself uses up a number, and the count belongs to the
  // state, so a fresh one starts at 1.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(next_tab_id(state), "tab-" + std::to_string(i));
  EXPECT_EQ(next_tab_id(state), "tab-6");
}

TEST_F(BrowserTest, LookupByTabFindsTheFirstStripThatHoldsIt) {
  put_tabs("main", {web_tab("tab-1", "https://a.example/")});
  put_tabs("window-3", {web_tab("tab-2", "https://b.example/")});
  // window_of_tab searches all strips, while tab_webview_of looks only in the window it is given.
  // The webview label equals the tab id because web_tab sets both to the same text.
  EXPECT_EQ(window_of_tab(state, "tab-2").value(), "window-3");
  EXPECT_EQ(tab_webview_of(state, "window-3", "tab-2").value(), "tab-2");

  auto unknown = window_of_tab(state, "tab-9");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "unknown tab id: tab-9");
  EXPECT_EQ(record_count(state), 2u);  // the failed lookup added no record

  // The tab exists, but in "main", so asking for it in another window fails. Looking by window
  // label creates the record for "window-8" on the way, which raises the count from 2 to 3 even
  // though the lookup fails.
  auto elsewhere = tab_webview_of(state, "window-8", "tab-1");
  ASSERT_FALSE(elsewhere.ok());
  EXPECT_EQ(elsewhere.error(), "unknown tab id: tab-1");
  EXPECT_EQ(record_count(state), 3u);  // the label got its default record
}

TEST_F(BrowserTest, ContentStorageIsPersistentOnlyForAKnownNormalProfile) {
  register_window("window-3", WindowKind::Normal);
  register_window("window-4", WindowKind::Incognito);
  register_window("window-5", WindowKind::Normal);
  // The last entry is "window-5", just registered; renaming its profile makes one that the manager
  // does not know.
  state.window_manager.with([](WindowManager& manager) { manager.registered.back().profile = "vanished"; });

  platform::ContentStorage main = content_storage_for_window(state, "main");
  EXPECT_FALSE(main.ephemeral);
  // The page data lies below the profile's folder in the data folder, the cache under a separate
  // root, both ending in the profile's name.
  EXPECT_EQ(main.data_folder, data_folder() / "profiles" / "default");
  EXPECT_EQ(main.cache_folder, folder / "cache-home" / "default");
  EXPECT_EQ(content_storage_for_window(state, "window-3"), main);

  // A default-built storage is the ephemeral one. A window whose profile or registration cannot be
  // found has to equal it, so a failed lookup does not end up in the persistent folders.
  platform::ContentStorage ephemeral;
  EXPECT_EQ(content_storage_for_window(state, "window-4"), ephemeral);
  EXPECT_EQ(content_storage_for_window(state, "window-5"), ephemeral);   // profile unknown
  EXPECT_EQ(content_storage_for_window(state, "window-77"), ephemeral);  // never registered
  EXPECT_EQ(content_storage_for_window(state, "setup"), ephemeral);
}

TEST_F(BrowserTest, PrivacyAndRecordKeepingGoByProfileAndKind) {
  register_window("window-3", WindowKind::Incognito);
  register_window("window-4", WindowKind::Popup);
  // An incognito window on a normal profile: not private, but keeps no records either.
  state.window_manager.with([](WindowManager& manager) {
    // Pushed by hand because register_window lets the manager pick the profile that fits the kind,
    // which would not give this mix.
    manager.registered.push_back(
        RegisteredWindow{"default", "default-normal", "window-5", std::nullopt, 5, false, WindowKind::Incognito});
  });
  struct Case {
    const char* label;
    bool is_private;
    bool keeps_records;
  };
  // Not private does not mean that records are kept: the unregistered "window-77" answers false to
  // both questions. Code that is about to write history has to ask tab_keeps_records, not the
  // opposite of window_is_private.
  for (const Case& c : {Case{"main", false, true}, Case{"window-3", true, false}, Case{"window-4", false, true},
                        Case{"window-5", false, false}, Case{"window-77", false, false}}) {
    EXPECT_EQ(window_is_private(state, c.label), c.is_private) << c.label;
    EXPECT_EQ(tab_keeps_records(state, c.label), c.keeps_records) << c.label;
  }
}

}  // namespace
}  // namespace qv::browser
