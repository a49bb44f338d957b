/*
 * Runs the commands that import, export, find and pick bookmark files, from the call made by the
 * chrome to the answer it gets. A command passes through the dispatcher into a simulated shell
 * that holds a real Store on a temporary profile folder, and settling the shell brings it to its
 * answer. Answers are pairs of success and JSON: a count, null or a list on success, a sentence on
 * failure. The scan for other browsers' files looks below XDG_CONFIG_HOME, so tests point that
 * variable at a folder of their own.
 */
#include "store/bookmark_file_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <thread>

#include "app/dispatcher.h"
#include "platform/sim/sim_shell.h"
#include "store/bookmark_import.h"
#include "store/browser_bookmarks.h"
#include "store/profile_folder.h"
#include "support/command_calls.h"
#include "support/temp_folder.h"

namespace qv::store {
namespace {

namespace fs = std::filesystem;
using qv::testing::write_text;

// The children are spliced in as raw JSON, separated by commas, so callers can nest folders or add
// entries that an import should not count.
std::string chromium_file(const std::string& bar_children) {
  return R"({"roots":{"bookmark_bar":{"name":"Bar","children":[)" + bar_children +
         R"(]},"other":{"name":"Other","children":[]}}})";
}
// A lies directly in the bar and B in a subfolder, so the count is 2 and B's folder path becomes
// "Bar/Docs".
const std::string kTwoBookmarks = chromium_file(
    R"({"name":"A","url":"https://a.example/"},{"name":"Docs","children":[{"name":"B","url":"https://b.example/"}]})");

// A configuration folder of its own for the scan, restored afterwards.
class ConfigHome {
 public:
  explicit ConfigHome(const fs::path& path) {
    // Copied into a string at once, because the pointer from getenv() need not stay valid after
    // the setenv() that follows.
    if (const char* old = ::getenv("XDG_CONFIG_HOME")) old_ = old;
    ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~ConfigHome() {
    // A variable that was unset before is removed again and not set to an empty text, which is a
    // different state for readers of the environment.
    if (old_) {
      ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }

 private:
  // Without a value when the variable was not set at construction.
  std::optional<std::string> old_;
};

TEST(BrowserBookmarksScan, FindsProfilesOneAndTwoLevelsDownInTableOrder) {
  qv::testing::TempFolder home;
  ConfigHome config(home.path());
  const fs::path root = home.path();
  write_text(root / "chromium/Default/Bookmarks", kTwoBookmarks);
  write_text(root / "chromium/Bookmarks", kTwoBookmarks);                 // in the browser folder: not taken
  write_text(root / "chromium/Default/Nested/Bookmarks", kTwoBookmarks);  // hidden by Default's own file
  write_text(root / "google-chrome/User Data/Profile 1/Bookmarks", kTwoBookmarks);
  write_text(root / "google-chrome/User Data/Default/Bookmarks", kTwoBookmarks);
  write_text(root / "google-chrome/a/b/c/Bookmarks", kTwoBookmarks);  // three levels: not looked at
  // The one entry is a javascript: address, which is not counted as a bookmark. A file with
  // nothing to import is left out of the result, as is the unreadable one below.
  write_text(root / "vivaldi/Default/Bookmarks", chromium_file(R"({"name":"S","url":"javascript:1"})"));
  write_text(root / "opera/Default/Bookmarks", "not json");
  fs::create_directories(root / "microsoft-edge/Default/Bookmarks");  // a folder, not a file
  write_text(root / "BraveSoftware/Brave-Browser/Default/Bookmarks",
             chromium_file(R"({"name":"A","url":"https://a.example/"})"));

  auto found = scan_browser_bookmarks();
  // Browsers come in the scan's own fixed order, not in the order written above: Brave stands
  // before Chromium although Chromium's file was made first. Within Chrome, "Default" precedes
  // "Profile 1" although it was written later. The counts are those of usable bookmarks, so 2 for
  // the nested sample.
  EXPECT_EQ(found,
            (std::vector<FoundBookmarksFile>{
                {"Google Chrome", "Default", (root / "google-chrome/User Data/Default/Bookmarks").string(), 2},
                {"Google Chrome", "Profile 1", (root / "google-chrome/User Data/Profile 1/Bookmarks").string(), 2},
                {"Brave", "Default", (root / "BraveSoftware/Brave-Browser/Default/Bookmarks").string(), 1},
                {"Chromium", "Default", (root / "chromium/Default/Bookmarks").string(), 2}}));
  EXPECT_EQ(found_bookmarks_json({found[2]}),
            Json::parse(R"([{"browser":"Brave","profile":"Default","path":")" + found[2].path + R"(","count":1}])"));
}

TEST(BrowserBookmarksScan, NoConfigurationFolderFindsNothing) {
  qv::testing::TempFolder home;
  // The path is named but never created, so the scan must treat a missing folder as an empty one.
  ConfigHome config(home.path() / "missing");
  EXPECT_TRUE(scan_browser_bookmarks().empty());
}

// Sets up one profile, one store and one window for a test. The user's files live in `files`,
// apart from the profile folder, so checks on either are not disturbed by the other.
class BookmarkFileCommands : public store_testing::ProfileFolderTest {
 protected:
  void SetUp() override {
    ProfileFolderTest::SetUp();
    // The base class is set up first because the store is loaded from its folder. The shell then
    // keeps the store, and state<Store>() finds it there.
    shell_.manage(load_store(folder()));
    ASSERT_TRUE(shell_.create_window(platform::WindowConfig{.label = "main"}).ok());
  }
  // Waits until queued saves are on disk, so that a test can look at or remove the profile's files
  // without a late write interfering.
  void settle() const override { store_ptr()->flush_saves(); }
  Store& store() { return shell_.state<Store>(); }
  platform::sim::SimShell& shell() { return shell_; }
  // Adds the result of each comparison as 0 or 1, counting from the start of the test; the
  // expected numbers are therefore running totals.
  std::size_t bookmark_events() {
    std::size_t n = 0;
    for (const auto& e : shell_.emitted_events()) n += e.event == "bookmarks-changed";
    return n;
  }
  // Calls a command as the chrome of "main" would and runs it to its answer.
  std::pair<bool, Json> call(const std::string& name, Json payload = Json::object()) {
    // Shared with the callback, which may run after handle_command_call() has returned. The
    // starting value is a failure with the text "no answer", so a command that never answers
    // cannot pass for a success.
    auto answer = std::make_shared<std::pair<bool, Json>>(false, Json("no answer"));
    app::handle_command_call(shell_, qv::testing::placed_parts(shell_),
                             platform::CommandRequest{name, std::move(payload), false, "main"},
                             [answer](bool ok, Json value) {
                               *answer = {ok, std::move(value)};
                             });
    // The answer need not come inside the call; without this the pair could still hold its
    // starting value.
    shell_.settle();
    return *answer;
  }
  qv::testing::TempFolder files;

 private:
  // The const_cast is needed because settle() is const in the base class, while the shell's
  // state<Store>() is called on a shell that is not.
  Store* store_ptr() const { return &const_cast<platform::sim::SimShell&>(shell_).state<Store>(); }
  platform::sim::SimShell shell_;
};

TEST_F(BookmarkFileCommands, ArgumentsAndPathsAreCheckedBeforeAnyWork) {
  struct Case {
    std::string command;
    Json args;
    std::string answer;
  };
  // Named but not created, so opening it fails with the system's own message.
  const std::string missing = (files / "missing.json").string();
  const std::vector<Case> cases = {
      {"import_bookmarks_from_file", Json::object(),
       "invalid args `path` for command `import_bookmarks_from_file`: command import_bookmarks_from_file missing "
       "required key path"},
      {"export_bookmarks_to_file", Json{{"path", 5}},
       "invalid args `path` for command `export_bookmarks_to_file`: invalid type: integer `5`, expected a string"},
      {"import_found_bookmarks", Json::object(),
       "invalid args `path` for command `import_found_bookmarks`: command import_found_bookmarks missing required "
       "key path"},
      {"import_bookmarks_from_file", Json{{"path", "relative.json"}}, "the path must be absolute: relative.json"},
      {"export_bookmarks_to_file", Json{{"path", "out/relative.json"}}, "the path must be absolute: out/relative.json"},
      {"import_bookmarks_from_file", Json{{"path", missing}},
       "could not open " + missing + ": No such file or directory"},
      {"import_bookmarks_from_file", Json{{"path", files.path().string()}},
       "not a regular file: " + files.path().string()},
      {"export_bookmarks_to_file", Json{{"path", files.path().string()}},
       "not a regular file: " + files.path().string()},
      {"export_bookmarks_to_file", Json{{"path", (files / "no/such/folder.json").string()}},
       "could not write " + (files / "no/such/folder.json").string() + ": No such file or directory"},
      {"import_found_bookmarks", Json{{"path", missing}}, "that bookmarks file was not among the ones found"},
  };
  // The table goes from the outside in: a missing key, a wrong type, a relative path, then what
  // the file system says about the path. The exact sentences are compared because they are the
  // answer the chrome receives.
  for (const Case& c : cases) {
    auto [ok, value] = call(c.command, c.args);
    EXPECT_FALSE(ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(value, c.answer) << c.command << " " << c.args.dump();
  }
  // The export into a folder that does not exist must fail and not create the folder on the way.
  EXPECT_FALSE(fs::exists(files / "no"));
  EXPECT_EQ(bookmark_events(), 0u);
}

TEST_F(BookmarkFileCommands, ImportFailuresAnswerPlainSentences) {
  struct Case {
    std::string content;
    std::string_view answer;
  };
  // Two sentences are told apart. Text that cannot be read as a bookmarks file, including JSON
  // with a byte that is not UTF-8, gets kNotABookmarksFile; a readable file without entries, JSON
  // or HTML, gets kNoBookmarksFound.
  const std::vector<Case> cases = {
      {"plain text", kNotABookmarksFile},
      {"{\"entries\": []}", kNoBookmarksFound},
      {"{\"entries\":[{\"url\":\"https://a.example/\",\"title\":\"\xff\"}]}", kNotABookmarksFile},
      {"<!DOCTYPE NETSCAPE-Bookmark-file-1><DL></DL>", kNoBookmarksFound},
  };
  for (const Case& c : cases) {
    write_text(files / "in.json", c.content);
    EXPECT_EQ(call("import_bookmarks_from_file", Json{{"path", (files / "in.json").string()}}),
              (std::pair<bool, Json>{false, c.answer}))
        << c.content;
  }
  // A failed import has to leave both the listeners and the store untouched.
  EXPECT_EQ(bookmark_events(), 0u);
  EXPECT_TRUE(store().bookmarks.copy().items.empty());
}

TEST_F(BookmarkFileCommands, ExportThenImportRoundTripsAndStillEmits) {
  const std::string out = (files / "export.json").string();
  // Exporting an empty store succeeds with the count 0 and writes a valid document; reading that
  // back is what yields "no bookmarks found" below.
  auto [empty_ok, empty_count] = call("export_bookmarks_to_file", Json{{"path", out}});
  EXPECT_TRUE(empty_ok);
  EXPECT_EQ(empty_count, 0);
  EXPECT_EQ(call("import_bookmarks_from_file", Json{{"path", out}}).second, "no bookmarks found in this file");

  write_text(files / "other.json", kTwoBookmarks);
  EXPECT_EQ(call("import_bookmarks_from_file", Json{{"path", (files / "other.json").string()}}),
            (std::pair<bool, Json>{true, 2}));
  EXPECT_EQ(bookmark_events(), 1u);

  EXPECT_EQ(call("export_bookmarks_to_file", Json{{"path", out}}), (std::pair<bool, Json>{true, 2}));
  // The export must not leave a temporary file beside its target.
  EXPECT_FALSE(fs::exists(out + ".tmp"));
  auto document = parse_bookmarks_file(qv::testing::read_text(out));
  ASSERT_TRUE(document.ok());
  // The second entry is B. Its nested folder is stored as one path with a slash, and this form
  // survives the export.
  EXPECT_EQ((*document)[1].folder, "Bar/Docs");

  // The save from the earlier import has to be finished before the file is removed, or it could
  // bring the file back and spoil the last check.
  settle();
  fs::remove(folder() / "bookmarks.json");
  // Both bookmarks are in the store already, so the count is 0. The event is still sent, making 2
  // in all, but nothing is saved: bookmarks.json stays absent.
  EXPECT_EQ(call("import_bookmarks_from_file", Json{{"path", out}}), (std::pair<bool, Json>{true, 0}));
  EXPECT_EQ(bookmark_events(), 2u);
  EXPECT_FALSE(exists("bookmarks.json"));
}

TEST_F(BookmarkFileCommands, ExportKeepsThePersonsOwnFilesBesideTheTargetAndWritesThroughALink) {
  write_text(files / "real.json", "older export");
  // Occupies the obvious name for a temporary file. An export that wrote there first and then
  // renamed it would destroy these notes.
  write_text(files / "export.json.tmp", "the person's own notes");
  // The export is aimed at the link. Replacing it by a rename would turn it into a regular file
  // and leave real.json with its old content.
  fs::create_symlink(files / "real.json", files / "export.json");
  ASSERT_TRUE(store().bookmarks.with([](BookmarksFile& b) {
    b.items.push_back(Bookmark{1, "https://a.example/", "A", 1, std::nullopt, 0});
    return true;
  }));

  EXPECT_EQ(call("export_bookmarks_to_file", Json{{"path", (files / "export.json").string()}}),
            (std::pair<bool, Json>{true, 1}));
  EXPECT_TRUE(fs::is_symlink(files / "export.json"));
  EXPECT_NE(qv::testing::read_text(files / "real.json").find("https://a.example/"), std::string::npos);
  EXPECT_EQ(qv::testing::read_text(files / "export.json.tmp"), "the person's own notes");
  // The three are real.json, the link export.json and export.json.tmp.
  EXPECT_EQ(std::distance(fs::directory_iterator(files.path()), {}), 3);  // nothing else left beside them
}

TEST_F(BookmarkFileCommands, FoundFilesImportOnlyByTheirListedPath) {
  // Here `files` plays the part of the configuration folder, so the scan finds the one file
  // written below it.
  ConfigHome config(files.path());
  const fs::path file = files / "chromium/Default/Bookmarks";
  write_text(file, kTwoBookmarks);
  auto found = call("find_browser_bookmarks");
  ASSERT_TRUE(found.first);
  ASSERT_EQ(found.second.size(), 1u);
  EXPECT_EQ(found.second[0]["path"], file.string());

  std::string upper = file.string();
  // "chromium" has 8 letters, so just that part of the path changes its case. Like the trailing
  // slash further down, this checks that the path is compared as text and not resolved to a
  // similar one.
  upper.replace(upper.find("chromium"), 8, "Chromium");
  EXPECT_EQ(call("import_found_bookmarks", Json{{"path", upper}}).second,
            "that bookmarks file was not among the ones found");
  EXPECT_EQ(call("import_found_bookmarks", Json{{"path", file.string() + "/"}}).second,
            "that bookmarks file was not among the ones found");
  EXPECT_EQ(call("import_found_bookmarks", Json{{"path", file.string()}}), (std::pair<bool, Json>{true, 2}));
  // The second import finds both addresses present and adds 0, yet it succeeds and sends its
  // event. The two refused paths sent none, which leaves a total of 2.
  EXPECT_EQ(call("import_found_bookmarks", Json{{"path", file.string()}}), (std::pair<bool, Json>{true, 0}));
  EXPECT_EQ(bookmark_events(), 2u);
}

TEST_F(BookmarkFileCommands, PickersAskWithTheBookmarksFilterAndAnswerNullWhenCancelled) {
  write_text(files / "other.json", kTwoBookmarks);
  // The armed answer is used by the next dialog, so this command runs through without a dialog
  // that the test has to answer. Picking a file to import also imports it: the answer is the
  // count.
  shell().arm_next_file_dialog(platform::FileDialogAnswer::chosen((files / "other.json").string()));
  EXPECT_EQ(call("pick_bookmarks_file"), (std::pair<bool, Json>{true, 2}));

  shell().arm_next_file_dialog(platform::FileDialogAnswer::cancelled());
  // Cancelling is a success with null, so the chrome can tell it from an error.
  EXPECT_EQ(call("pick_bookmarks_export_path"), (std::pair<bool, Json>{true, nullptr}));

  // Shown by the shell: the command waits for the person's answer.
  auto answer = std::make_shared<std::pair<bool, Json>>(false, Json("no answer"));
  // Starts a command and returns once its dialog is open, with a copy of the request the shell was
  // given. The command is then still waiting, and the test decides how the dialog ends.
  auto show = [&](const std::string& command) {
    // Clears the text left by the command before, so that an old answer is not mistaken for a new
    // one.
    answer->second = "no answer";
    app::handle_command_call(shell(), qv::testing::placed_parts(shell()),
                             platform::CommandRequest{command, Json::object(), false, "main"},
                             [answer](bool ok, Json value) {
                               *answer = {ok, std::move(value)};
                             });
    // Settling is no use here, since the command cannot end before the dialog is answered. The
    // loop runs the main jobs and yields, so that work on other threads can reach the point where
    // the dialog opens.
    while (!shell().file_dialog_open()) {
      shell().run_pending_main_jobs();
      std::this_thread::yield();
    }
    return shell().file_dialogs().back();
  };

  // The open dialog offers the HTML files ("bookmarks.html") an import reads, beside the JSON ones.
  auto open = show("pick_bookmarks_file");
  EXPECT_EQ(open.mode, platform::FileDialogRequest::Mode::Open);
  EXPECT_EQ(open.filter_name, "Bookmarks");
  EXPECT_EQ(open.extensions, (std::vector<std::string>{"json", "html", "htm"}));
  // An open dialog has no file name to propose.
  EXPECT_EQ(open.proposed_name, "");
  write_text(files / "bookmarks.html",
             R"(<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF="https://html.example/">H</A></DL>)");
  shell().answer_file_dialog(platform::FileDialogAnswer::chosen((files / "bookmarks.html").string()));
  shell().settle();
  EXPECT_EQ(*answer, (std::pair<bool, Json>{true, 1}));

  // The save dialog proposes the file name of the JSON export.
  auto save = show("pick_bookmarks_export_path");
  EXPECT_EQ(save.mode, platform::FileDialogRequest::Mode::Save);
  EXPECT_EQ(save.filter_name, "Bookmarks");
  EXPECT_EQ(save.extensions, std::vector<std::string>{"json"});
  EXPECT_EQ(save.proposed_name, "bookmarks.json");
  shell().answer_file_dialog(platform::FileDialogAnswer::chosen((files / "picked.json").string()));
  shell().settle();
  // The count is the whole store: two bookmarks from other.json and one from bookmarks.html.
  EXPECT_EQ(*answer, (std::pair<bool, Json>{true, 3}));
  EXPECT_TRUE(fs::exists(files / "picked.json"));

  // A dialog the shell drops without an answer.
  show("pick_bookmarks_file");
  // Dropping differs from cancelling: nobody made a choice, so the command fails with a sentence
  // instead of answering null, and it must not wait forever.
  shell().drop_file_dialog();
  shell().settle();
  EXPECT_EQ(*answer, (std::pair<bool, Json>{false, "the file dialog closed without an answer"}));
}

}  // namespace
}  // namespace qv::store
