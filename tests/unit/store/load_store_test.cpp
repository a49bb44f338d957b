/*
 * Checks what load_store makes of a profile folder in each state it may find: fresh, complete,
 * partly filled, damaged or holding folders where files belong. Each test writes files, loads a
 * store, flushes its saves and compares both the sections in memory and the files on disk.
 * Settings follow rules of their own, since loading may write them at once, while a damaged
 * section file stays in place until its section is next saved. At that point the old file is moved
 * to a ".corrupt-" name ending in the current time, so tests set the clock before loading.
 */
#include "store/store.h"

#include <gtest/gtest.h>

#include "store/profile_folder.h"
#include "store/settings.h"
#include "util/damaged_file.h"

namespace qv::store {
namespace {

using store_testing::ProfileFolderTest;
using LoadStore = ProfileFolderTest;

// Compared character by character with the written file, so member order, the two-space indent and
// the "1.0" form all count. A changed default or a new settings member has to be entered here too.
constexpr const char* kDefaultSettingsText = R"({
  "bui_complete": false,
  "download_dir": null,
  "search_engine": "google",
  "startup": "restore",
  "chrome_behaviour": "always",
  "homepage": null,
  "default_zoom": 1.0,
  "new_tab_recents": true,
  "show_bookmarks_bar": false,
  "memory_saver": false,
  "energy_saver": false,
  "autofill": true,
  "whats_new_seen": null,
  "update": {
    "auto_check": true,
    "channel": "stable",
    "last_checked": null,
    "skipped_version": null,
    "installed_version": null,
    "installed_sha256": null,
    "device_id": null
  }
})";

// Nothing on disk means first run, so the flag is false. Only the settings file is created; the
// other sections start empty in memory and get no file until they change.
TEST_F(LoadStore, FreshFolderStartsFirstRunAndCreatesSettingsWithDefaults) {
  auto store = load_store(folder());
  store->flush_saves();
  EXPECT_FALSE(store_bui_complete(*store));
  EXPECT_EQ(read("settings.json"), kDefaultSettingsText);
  EXPECT_EQ(files(), std::vector<std::string>{"settings.json"});
  EXPECT_TRUE(store->history.copy().entries.empty());
  EXPECT_EQ(store->bookmarks.copy().next_id, 0u);
  EXPECT_TRUE(store->downloads.copy().items.empty());
  EXPECT_TRUE(store->closed_tabs.copy().items.empty());
}

// The first-run rule: which start counts as set up, and when "settings.json" is written at start.
TEST_F(LoadStore, FirstRunFlagFollowsFreshnessAndTheMember) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    // The flag expected after loading, which need not be what the file says.
    bool bui_complete;
    // True when loading has to write the settings at start; otherwise the file must stay exactly
    // as it was.
    bool settings_rewritten;
  };
  // The cases fall into two groups. Where no "bui_complete" can be read, because settings are
  // absent, do not parse, are no object or lack the member, the existing files count as an earlier
  // setup: the flag is true and settings are written. Where the member is there, the file is left
  // alone, even if a bad value elsewhere makes the typed reading fall back to defaults: the
  // "yahoo" case says true in the file but loads as false.
  const std::vector<Case> cases = {
      {"only a session file", {{"session.json", "{}"}}, true, true},
      {"only a closed-tabs file", {{"closed.json", "garbage"}}, true, true},
      {"empty settings and a history", {{"settings.json", "{}"}, {"history.json", R"({"entries":[]})"}}, true, true},
      {"settings naming true", {{"settings.json", R"({"bui_complete": true})"}}, true, false},
      {"settings naming false", {{"settings.json", R"({"bui_complete": false})"}}, false, false},
      {"a bad engine word", {{"settings.json", R"({"bui_complete": true, "search_engine": "yahoo"})"}}, false, false},
      {"the member null", {{"settings.json", R"({"bui_complete": null})"}}, false, false},
      {"truncated settings beside bookmarks",
       {{"settings.json", R"({"bui_complete": tr)"}, {"bookmarks.json", R"({"next_id":0,"items":[]})"}},
       true,
       true},
      {"settings that are an array", {{"settings.json", "[]"}}, true, true},
      {"settings with a duplicate member",
       {{"settings.json", R"({"bui_complete": false, "bui_complete": false})"}},
       true,
       true},
      {"settings with a byte-order mark", {{"settings.json", "\xEF\xBB\xBF{\"bui_complete\": false}"}}, true, true},
      {"settings that are not UTF-8",
       {{"settings.json", "{\"bui_complete\": false, \"homepage\": \"\xFF\"}"}},
       true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must see only its own files, since a leftover from the previous one would change
    // whether the folder counts as fresh.
    std::filesystem::remove_all(folder());
    for (const auto& [name, text] : c.files) write(name, text);
    std::string before = exists("settings.json") ? read("settings.json") : "";

    auto store = load_store(folder());

    store->flush_saves();
    EXPECT_EQ(store_bui_complete(*store), c.bui_complete);
    if (c.settings_rewritten) {
      auto written = parse_json_strict(read("settings.json"));
      ASSERT_TRUE(written.ok());
      EXPECT_EQ((*written)["bui_complete"], c.bui_complete);
      // The defaults have 14 top-level members, with "update" counted as one. This shows that a
      // full settings document was written and not just the flag.
      EXPECT_EQ(written->size(), 14u);
    } else {
      EXPECT_EQ(read("settings.json"), before);
    }
  }
}

// A member this build does not know neither damages the file nor causes a save, so its value
// survives loading unchanged and no copy is put aside.
TEST_F(LoadStore, UnknownSettingsMemberKeepsWorkingAndIsNotRewritten) {
  const std::string text = R"({"bui_complete": true, "search_engine": "bing", "from_a_newer_build": [1, {"a": null}]})";
  write("settings.json", text);
  auto store = load_store(folder());
  store->flush_saves();
  EXPECT_TRUE(store_bui_complete(*store));
  EXPECT_EQ(store_search_engine(*store), SearchEngine::Bing);
  EXPECT_EQ(read("settings.json"), text);
  EXPECT_EQ(files(), std::vector<std::string>{"settings.json"});
}

// All three texts name "bui_complete" as false, yet the result is true: a document that is refused
// gives no members at all, and the existing files then count as a finished setup. For the same
// reason neither "bing" nor "brave" is taken from the doubled member, and the engine is the
// default.
TEST_F(LoadStore, UnreadableSettingsAreKeptAsideBeforeBeingRewrittenWithDefaults) {
  const std::pair<const char*, std::string> cases[] = {
      {"does not parse", R"({"bui_complete": false, "search_engine": )"},
      {"names a member twice", R"({"search_engine": "bing", "search_engine": "brave", "bui_complete": false})"},
      {"nests deeper than any profile file",
       R"({"bui_complete": false, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(folder());
    write("settings.json", text);
    write("history.json", R"({"entries":[]})");
    set_now(1'700'000'000'123);

    auto store = load_store(folder());

    store->flush_saves();
    EXPECT_TRUE(store_bui_complete(*store));
    EXPECT_EQ(store_search_engine(*store), SearchEngine::Google);
    EXPECT_EQ(read("settings.json.corrupt-1700000000123"), text);
    auto rewritten = parse_json_strict(read("settings.json"));
    ASSERT_TRUE(rewritten.ok());
    EXPECT_EQ((*rewritten)["bui_complete"], true);
    EXPECT_EQ((*rewritten)["search_engine"], "google");
  }
}

// The text parses and names the flag, but null is no valid "autofill", so all settings load as
// defaults and the flag reads false despite the true in the file. Loading leaves the file alone;
// the first real save moves it aside and writes the new one, which the second load then reads as
// true.
TEST_F(LoadStore, SettingsThatFailTheTypedReadingStayUntilTheFirstSaveThenGoAside) {
  const std::string text = R"({"bui_complete": true, "autofill": null})";
  write("settings.json", text);
  set_now(42);
  auto store = load_store(folder());
  store->flush_saves();
  EXPECT_FALSE(store_bui_complete(*store));
  EXPECT_EQ(read("settings.json"), text);  // the next start sees the same file

  mark_bui_complete(*store);
  store->flush_saves();
  EXPECT_EQ(read("settings.json.corrupt-42"), text);
  EXPECT_TRUE(store_bui_complete(*load_store(folder())));
}

// The name for time 42 is already taken, so the number is raised to 43 and both damaged texts
// survive.
TEST_F(LoadStore, KeptAsideCopyNeverReplacesAnEarlierOne) {
  write("settings.json.corrupt-42", "the first damaged copy");
  write("settings.json", "the second damaged copy");
  write("session.json", "{}");
  set_now(42);
  load_store(folder());
  EXPECT_EQ(read("settings.json.corrupt-42"), "the first damaged copy");
  EXPECT_EQ(read("settings.json.corrupt-43"), "the second damaged copy");
}

TEST_F(LoadStore, MalformedSectionFilesLoadEmptyAndGoAsideOnlyWhenRewritten) {
  write("settings.json", R"({"bui_complete": true})");
  struct Damaged {
    ProfileFile file;
    const char* text;
  };
  // Each text parses as JSON but breaks one rule of its section: a negative time, a missing
  // "next_id", a state spelled "Done" instead of "done", and a closed tab without "closed_at". One
  // bad entry is enough to empty the whole section.
  const Damaged damaged[] = {
      {ProfileFile::History, R"({"entries":[{"url":"a","title":"","visited_at":-5}]})"},
      {ProfileFile::Bookmarks, R"({"items":[]})"},
      {ProfileFile::Downloads,
       R"({"next_id":1,"items":[{"id":1,"url":"u","fileName":"f","path":"p","startedAt":1,"state":"Done"}]})"},
      {ProfileFile::ClosedTabs, R"({"items":[{"url":"a","title":"t","index":0}]})"},
  };
  for (const auto& d : damaged) write(std::string(profile_file_name(d.file)), d.text);
  set_now(7);
  auto store = load_store(folder());
  store->flush_saves();
  EXPECT_TRUE(store->history.copy().entries.empty());
  EXPECT_TRUE(store->bookmarks.copy().items.empty());
  EXPECT_TRUE(store->downloads.copy().items.empty());
  EXPECT_TRUE(store->closed_tabs.copy().items.empty());
  for (const auto& d : damaged) {
    std::string name(profile_file_name(d.file));
    EXPECT_EQ(read(name), d.text) << name;  // loading repairs and moves nothing
    EXPECT_TRUE(store->damaged_file_pending(d.file)) << name;
  }
  EXPECT_FALSE(store->damaged_file_pending(ProfileFile::Settings));

  // The first save of a damaged section moves the old file aside, writes the text the callback
  // returns and clears the pending mark. Until then the mark is what records that the file on disk
  // still needs keeping.
  store->save_file(ProfileFile::History, std::nullopt, [] { return std::string(R"({"entries":[]})"); });
  store->flush_saves();
  EXPECT_EQ(read("history.json.corrupt-7"), damaged[0].text);
  EXPECT_EQ(read("history.json"), R"({"entries":[]})");
  EXPECT_FALSE(store->damaged_file_pending(ProfileFile::History));
}

// A file larger than any profile the program writes is not read at all (a hostile one could cost
// gigabytes): it counts as damaged, though its document is valid.
TEST_F(LoadStore, AFileOverTheProfileSizeLimitIsTreatedAsDamaged) {
  write("settings.json", R"({"bui_complete": true})");
  std::string document = R"({"next_id":1,"items":[{"id":1,"url":"https://a.example/","title":"A","added_at":1}]})";
  // Pads the document with spaces to one byte over the limit. White space after a document is
  // otherwise accepted, so the size alone is what makes this file count as damaged.
  write("bookmarks.json", document + std::string(kMaxProfileFileBytes + 1 - document.size(), ' '));
  set_now(11);
  auto store = load_store(folder());
  EXPECT_TRUE(store->bookmarks.copy().items.empty());
  EXPECT_TRUE(store->damaged_file_pending(ProfileFile::Bookmarks));
  store->save_file(ProfileFile::Bookmarks, std::nullopt, [] { return std::string(R"({"next_id":0,"items":[]})"); });
  store->flush_saves();
  EXPECT_EQ(std::filesystem::file_size(folder() / "bookmarks.json.corrupt-11"), kMaxProfileFileBytes + 1);
}

// A folder (or anything else that is not a regular file) where a profile file belongs reads as an
// unreadable file: the section starts empty, and the folder is moved aside before the first write.
TEST_F(LoadStore, AFolderInPlaceOfAProfileFileGivesDefaultsAndIsMovedAsideOnWrite) {
  const ProfileFile files[] = {ProfileFile::Settings, ProfileFile::History, ProfileFile::Bookmarks,
                               ProfileFile::Downloads, ProfileFile::ClosedTabs};
  // The inner folder makes each of these non-empty, so the check at the end can tell that the
  // folder was moved with its contents and not deleted or made anew.
  for (auto file : files) std::filesystem::create_directories(folder() / profile_file_name(file) / "inside");
  set_now(9);
  auto store = load_store(folder());
  // Settings count as damaged and unnamed: written (after being moved aside) at once.
  store->flush_saves();
  EXPECT_TRUE(store_bui_complete(*store));
  EXPECT_TRUE(store->history.copy().entries.empty());
  EXPECT_TRUE(store->bookmarks.copy().items.empty());
  for (auto file : files) {
    std::string name(profile_file_name(file));
    if (file != ProfileFile::Settings) {
      EXPECT_TRUE(std::filesystem::is_directory(folder() / name)) << name;  // nothing written yet
      // The text does not matter here; any save has to clear the folder out of the way before a
      // regular file can take its name.
      store->save_file(file, std::nullopt, [] { return std::string("{}"); });
    }
  }
  store->flush_saves();
  for (auto file : files) {
    std::string name(profile_file_name(file));
    EXPECT_TRUE(std::filesystem::is_directory(folder() / (name + ".corrupt-9") / "inside")) << name;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder() / name)) << name;
  }
}

TEST_F(LoadStore, CommonReadingRulesForTrailingTextAndWhiteSpace) {
  struct Case {
    const char* text;
    bool loads;
  };
  // Only white space may follow the document; a second document, a stray letter or a leading
  // byte-order mark refuses the file. So do a missing "entries", a null "window_id" (leaving that
  // member out is allowed) and a time written as 1.0, which is not taken as an integer.
  const Case cases[] = {
      {"{\"entries\":[{\"url\":\"a\",\"title\":\"\",\"visited_at\":1}]} \t\r\n", true},
      {"{\"entries\":[{\"url\":\"a\",\"title\":\"\",\"visited_at\":1}]} {}", false},
      {"{\"entries\":[{\"url\":\"a\",\"title\":\"\",\"visited_at\":1}]}x", false},
      {"\xEF\xBB\xBF{\"entries\":[{\"url\":\"a\",\"title\":\"\",\"visited_at\":1}]}", false},
      {"{}", false},
      {"{\"entries\":[{\"url\":\"a\",\"title\":\"\",\"visited_at\":1,\"window_id\":null}]}", false},
      {"{\"entries\":[{\"url\":\"a\",\"title\":\"\",\"visited_at\":1.0}]}", false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(folder());
    write("history.json", c.text);
    auto store = load_store(folder());
    store->flush_saves();
    EXPECT_EQ(store->history.copy().entries.size(), c.loads ? 1u : 0u) << c.text;
  }
}

// Missing identifiers load as 0, a missing predecessor as none, and the window and tab as empty
// text. The unknown member "extra" is ignored and does not make the entry invalid.
TEST_F(LoadStore, HistoryEntriesWithoutOptionalMembersLoadWithDefaults) {
  write("history.json", R"({"entries":[{"url":"https://a.example/","title":"A","visited_at":10,"extra":true}]})");
  auto entries = load_store(folder())->history.copy().entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (HistoryEntry{"https://a.example/", "A", 10, 0, 0, std::nullopt, "", ""}));
}

// Odd but well-formed data passes through: "next_id" 5 stays below the stored id 9, the items keep
// their file order, and folder 77 is kept although no such folder exists. A missing position loads
// as 0.
TEST_F(LoadStore, BookmarksLoadAsStoredWithoutNormalising) {
  write("bookmarks.json", R"({"next_id":5,"items":[{"id":9,"url":"u","title":"t","added_at":1},)"
                          R"({"id":3,"url":"v","title":"s","added_at":2,"folder":77,"position":4}]})");
  auto bookmarks = load_store(folder())->bookmarks.copy();
  EXPECT_EQ(bookmarks.next_id, 5u);
  EXPECT_TRUE(bookmarks.folders.empty());
  ASSERT_EQ(bookmarks.items.size(), 2u);
  EXPECT_EQ(bookmarks.items[0].id, 9u);
  EXPECT_EQ(bookmarks.items[0].position, 0u);
  EXPECT_EQ(bookmarks.items[1].folder, 77u);
}

// A transfer cannot still be going on when the file is loaded, so running and paused both become
// failed with a fixed reason, while the bytes received so far are kept. Records already done or
// failed keep their state and their own reason.
TEST_F(LoadStore, DownloadsLeftRunningOrPausedLoadAsInterrupted) {
  write(
      "downloads.json",
      R"({"next_id":9,"items":[)"
      R"({"id":1,"url":"u1","fileName":"a","path":"/d/a","startedAt":5,"state":"running","received":10},)"
      R"({"id":2,"url":"u2","fileName":"b","path":"/d/b","startedAt":6,"state":"paused","total":null},)"
      R"({"id":3,"url":"u3","fileName":"c","path":"/d/c","startedAt":7,"finishedAt":8,"state":"done","received":3,"total":3,"speed":1,"failure":null},)"
      R"({"id":4,"url":"u4","fileName":"d","path":"/d/d","startedAt":7,"state":"failed","failure":"disk full"}]})");
  auto downloads = load_store(folder())->downloads.copy();
  EXPECT_EQ(downloads.next_id, 9u);
  ASSERT_EQ(downloads.items.size(), 4u);
  for (int i : {0, 1}) {
    EXPECT_EQ(downloads.items[i].state, DownloadState::Failed);
    EXPECT_EQ(downloads.items[i].failure, "the transfer was interrupted");
  }
  EXPECT_EQ(downloads.items[0].received, 10u);
  EXPECT_EQ(downloads.items[2].state, DownloadState::Done);
  EXPECT_EQ(downloads.items[3].failure, "disk full");
  // Writing the finished record back gives the same members in the same order, with the empty
  // failure spelled out as null.
  EXPECT_EQ(downloads_file_text(DownloadsFile{1, {downloads.items[2]}}),
            R"({"next_id":1,"items":[{"id":3,"url":"u3","fileName":"c","path":"/d/c","startedAt":7,"finishedAt":8,)"
            R"("state":"done","received":3,"total":3,"speed":1,"failure":null}]})");
}

// "favicon" and "pinned" may be missing when read, but both are written out, as null and false, so
// a loaded and saved file gains them.
TEST_F(LoadStore, ClosedTabsLoadWithDefaultsAndWriteAllSixKeys) {
  write("closed.json", R"({"items":[{"url":"quorvane//newtab","title":"New Tab","index":2,"closed_at":9}]})");
  auto closed = load_store(folder())->closed_tabs.copy();
  ASSERT_EQ(closed.items.size(), 1u);
  EXPECT_FALSE(closed.items[0].pinned);
  EXPECT_FALSE(closed.items[0].favicon.has_value());
  EXPECT_EQ(
      closed_tabs_file_text(closed.items),
      R"({"items":[{"url":"quorvane//newtab","title":"New Tab","index":2,"closed_at":9,"favicon":null,"pinned":false}]})");
}

}  // namespace
}  // namespace qv::store
