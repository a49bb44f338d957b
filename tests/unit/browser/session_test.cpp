/*
 * Checks how the open windows and their tabs become the session file, and how that text is read
 * back. Tests on the fixture fill strips with put_tabs, call save_session on the shared state and
 * look at the resulting file, while the SessionFileReading tests hand text straight to
 * read_session_file without any window state. Strips in one test get different host prefixes, so
 * the saved text shows which of them was written. The damaged-file test builds a state of its own
 * for every case instead of using the fixture's.
 */
#include "browser/session.h"

#include <gtest/gtest.h>

#include "browser/windows.h"
#include "browser_fixture.h"
#include "util/time.h"

namespace qv::browser {
namespace {

using qv::testing::write_text;
using testing::BrowserTest;
using testing::web_tab;

// Gives one tab count per window, in file order. Text that does not parse is reported here and
// yields an empty vector, so a caller comparing against real counts fails too, without the missing
// value being read.
std::vector<std::size_t> tab_counts(const std::string& text) {
  auto file = read_session_file(text);
  EXPECT_TRUE(file.ok()) << (file.ok() ? "" : file.error());
  std::vector<std::size_t> counts;
  if (file.ok()) {
    for (const auto& window : file->windows) counts.push_back(window.tabs.size());
  }
  return counts;
}

std::vector<BrowserTab> tabs(const std::string& prefix, int count) {
  std::vector<BrowserTab> made;
  for (int i = 1; i <= count; ++i) {
    made.push_back(web_tab(prefix + std::to_string(i), "https://" + prefix + std::to_string(i) + ".example/"));
  }
  return made;
}

TEST_F(BrowserTest, SessionKeepsOnlyRegisteredMainAndNormalWindows) {
  register_window("window-3", WindowKind::Normal);
  register_window("window-4", WindowKind::Incognito);
  register_window("window-5", WindowKind::Popup);
  put_tabs("main", tabs("m", 3));
  put_tabs("window-3", tabs("n", 2));
  put_tabs("window-4", tabs("p", 4));
  put_tabs("window-5", tabs("q", 1));
  put_tabs("window-77", tabs("u", 2));  // a strip no registered window owns

  save_session(state);

  std::string text = saved_text(session_file());
  // The 3 is "main" and the 2 is window-3; the private strip of four, the popup's one and the
  // unowned two add no entry.
  EXPECT_EQ(tab_counts(text), (std::vector<std::size_t>{3, 2}));
  // Counts cannot tell whose tabs were written, so one host from each excluded strip is searched
  // for as well.
  for (const char* absent : {"p1.example", "q1.example", "u1.example"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

TEST_F(BrowserTest, SessionTabIsWrittenCompactlyWithItsMembersInOrder) {
  BrowserTab plain = web_tab("tab-1", "https://a.example/", "A");
  plain.active = true;
  BrowserTab failed = web_tab("tab-2", "https://b.example/", "Could not load");
  // The address that failed to load is the one saved: the expected text has down.example/page
  // where the tab's own url says b.example.
  failed.target = FailedTarget{"https://down.example/page", LoadFailure::Offline};
  failed.pinned = true;
  failed.muted = true;
  failed.group_id = "g";
  failed.group_name = "Work";
  failed.group_color = "red";
  failed.group_collapsed = true;
  put_tabs("main", {plain, failed});

  save_session(state);

  // Comparing the whole text fixes the member order, the lack of spaces, and that unset group
  // values are written as null instead of being left out.
  EXPECT_EQ(saved_text(session_file()),
            R"({"windows":[{"tabs":[)"
            R"({"url":"https://a.example/","title":"A","active":true,"pinned":false,"muted":false,)"
            R"("group_id":null,"group_name":null,"group_color":null,"group_collapsed":false},)"
            R"({"url":"https://down.example/page","title":"Could not load","active":false,"pinned":true,"muted":true,)"
            R"("group_id":"g","group_name":"Work","group_color":"red","group_collapsed":true}]}]})");
}

TEST_F(BrowserTest, NothingIsWrittenWhileRestoringAndTheNextChangeWritesEverything) {
  put_tabs("main", tabs("m", 2));
  state.restoring = true;
  save_session(state);
  EXPECT_FALSE(saved(session_file()));

  state.restoring = false;
  // This adds to the strip and does not replace it. The three saved tabs are m1 and m2, held back
  // while restoring, plus x1, so a skipped save loses nothing once another one follows.
  put_tabs("main", tabs("x", 1));
  save_session(state);
  EXPECT_EQ(tab_counts(saved_text(session_file())), (std::vector<std::size_t>{3}));
}

TEST_F(BrowserTest, FileIsLeftAsItWasWhenNoWindowQualifies) {
  // This text is no valid session, so finding it still in place shows that a save with nothing to
  // write neither replaces the file nor moves it aside as damaged.
  write_text(session_file(), "previous");
  register_window("window-3", WindowKind::Incognito);
  put_tabs("window-3", tabs("p", 2));
  put_tabs("main", {});  // an empty strip is never saved
  save_session(state);
  EXPECT_EQ(saved_text(session_file()), "previous");
  EXPECT_FALSE(std::filesystem::exists(data_folder() / "session.json.tmp"));
}

TEST_F(BrowserTest, ClosingTheLastWindowKeepsTheSessionForTheNextStart) {
  put_tabs("main", tabs("m", 2));
  save_session(state);
  std::string before = saved_text(session_file());

  // With "main" forgotten no window is left to save. The second save must then leave the file
  // alone; writing an empty window list would give the next start nothing to restore.
  forget_window(state, "main");
  save_session(state);

  EXPECT_EQ(saved_text(session_file()), before);
}

// A session file that cannot be read is kept beside the new one, whatever is wrong with it.
TEST_F(BrowserTest, ADamagedSessionFileIsKeptAsideBeforeTheFirstSave) {
  // Each text is unreadable in its own way: cut off midway, not JSON, zero bytes long, or sound
  // JSON with an object where the window array belongs. The explicit length on the random bytes
  // keeps the zero byte inside the string instead of ending it there.
  const std::pair<const char*, std::string> cases[] = {
      {"truncated", R"({"windows":[{"tabs":[{"url":"https://kept.example/")"},
      {"random bytes", std::string("\x8f\x00\xfe\x13 session", 11)},
      {"empty", ""},
      {"wrong type", R"({"windows":{"tabs":[]}})"},
  };
  // A fixed clock makes the name of the kept file predictable, since its suffix is the time in
  // milliseconds.
  set_clock_for_testing([] { return std::uint64_t{1'700'000'000'000}; });
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Every case produces the same kept-file name, so the folder is emptied first; otherwise a
    // copy from the round before could be mistaken for this one's.
    std::filesystem::remove_all(data_folder());
    write_text(session_file(), text);
    BrowserState fresh_process;  // the check is made once per process, before its first write
    register_main_window(fresh_process, MainWindowFolders{data_folder(), folder / "cache-home"});
    fresh_process.windows.with(
        [](std::vector<BrowserWindow>& windows) { window_record(windows, "main").tabs = tabs("m", 2); });

    save_session(fresh_process);
    // The files are read directly below, so saves still queued for this local state have to be
    // finished first.
    flush_session_saves(fresh_process);

    EXPECT_EQ(qv::testing::read_text(data_folder() / "session.json.corrupt-1700000000000"), text);
    EXPECT_EQ(tab_counts(qv::testing::read_text(session_file())), (std::vector<std::size_t>{2}));
  }
  // The override is set outside the fixture's state, so the test takes it back itself before
  // others run.
  set_clock_for_testing({});
}

TEST_F(BrowserTest, AFolderInPlaceOfTheSessionFileIsMovedAsideAndTheSessionSaved) {
  // The inner folder makes this a directory that is not empty, which a file cannot simply be
  // renamed over, and later proves that the contents moved along with it.
  std::filesystem::create_directories(session_file() / "inside");
  put_tabs("main", tabs("m", 1));
  save_session(state);
  EXPECT_EQ(tab_counts(saved_text(session_file())), (std::vector<std::size_t>{1}));
  // The clock is not fixed here, so the kept folder is found by its prefix.
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(data_folder())) {
    if (entry.path().filename().string().starts_with("session.json.corrupt-")) aside.push_back(entry.path().string());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(aside[0]) / "inside"));
}

TEST_F(BrowserTest, AReadableSessionFileIsReplacedWithoutACopy) {
  write_text(session_file(), session_file_text({SessionWindow{{SessionTab{.url = "https://old.example/"}}}}));
  put_tabs("main", tabs("m", 1));
  save_session(state);
  settle();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(data_folder())) names.push_back(entry.path().filename());
  // Comparing the full listing rules out both a ".corrupt-" copy and a leftover temporary file.
  EXPECT_EQ(names, std::vector<std::string>{"session.json"});
}

TEST(SessionFileReading, ReadsWhatIsWrittenAndTheOlderTabsForm) {
  // The group name is left unset between a set identifier and colour, so a null in the middle has
  // to survive the round trip without shifting its neighbours.
  SessionTab tab{"https://a.example/", "A", true, false, true, "g", std::nullopt, "blue", false};
  auto file = read_session_file(session_file_text({SessionWindow{{tab}}}));
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_EQ(file->windows.size(), 1u);
  EXPECT_EQ(file->windows[0].tabs, std::vector<SessionTab>{tab});

  // The older form has its tabs at the top level and no windows. They stay in the separate tabs
  // list, unknown members such as "extra" and "other" are skipped, and absent ones keep their
  // defaults.
  auto older = read_session_file(R"({"tabs":[{"url":"quorvane//history","extra":[1,2]}], "other": 5})");
  ASSERT_TRUE(older.ok()) << older.error();
  EXPECT_TRUE(older->windows.empty());
  ASSERT_EQ(older->tabs.size(), 1u);
  EXPECT_EQ(older->tabs[0].url, "quorvane//history");
  EXPECT_EQ(older->tabs[0].title, std::nullopt);
  EXPECT_FALSE(older->tabs[0].active);
}

TEST(SessionFileReading, RefusesTheWholeFileForOneBadMember) {
  // Each text breaks one rule, among them a missing url or tabs member, null for a flag, a
  // repeated key, text after the end and a leading byte order mark. One bad tab refuses the whole
  // file, so no part of it is restored.
  for (const char* text : {
           R"({"windows":[{"tabs":[{"title":"no url"}]}]})",
           R"({"windows":[{}]})",
           R"({"windows":[{"tabs":[{"url":"https://a/","active":null}]}]})",
           R"({"windows":[{"tabs":[{"url":"https://a/","url":"https://b/"}]}]})",
           R"({"windows":[{"tabs":[{"url":5}]}]})",
           R"({"windows":{}})",
           R"({"windows":[]} x)",
           R"([])",
           "\xEF\xBB\xBF{}",
       }) {
    EXPECT_FALSE(read_session_file(text).ok()) << text;
  }
  // The other side of the limit: an empty object is a valid session, and null is accepted for
  // optional values like title, though not for the active flag above.
  EXPECT_TRUE(read_session_file("{}").ok());
  EXPECT_TRUE(read_session_file(R"({"windows":[{"tabs":[{"url":"https://a/","title":null,"group_id":null}]}]})").ok());
}

}  // namespace
}  // namespace qv::browser
