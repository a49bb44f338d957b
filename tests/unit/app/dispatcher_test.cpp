/*
 * Calls commands by name on a simulated shell and checks the table that lists them, the reading of
 * their arguments and the answers that come back. The fixture places the state the commands work
 * on, and its helper returns a finished answer for a name and a JSON payload. Two tests pass their
 * own callback instead, to see what the dispatcher returns at once and how it treats a bytes
 * payload. Refusal texts are compared word for word, so rewording one in the readers breaks a case
 * here.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <set>

#include "app/command_table.h"
#include "app/run_record.h"
#include "browser/browser_state.h"
#include "platform/sim/sim_shell.h"
#include "store/downloads.h"
#include "store/store.h"
#include "support/case_names.h"
#include "support/command_calls.h"
#include "support/temp_folder.h"

namespace qv::app {
namespace {

using Answer = qv::testing::CommandAnswer;

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window comes first because calls are made in the name of "main". The run state is placed
    // empty; the test that asks for the previous run fills it itself.
    ASSERT_TRUE(shell.create_window(platform::WindowConfig{.label = "main"}).ok());
    shell.manage(std::make_shared<RunStateHandle>());
    shell.manage(store::load_store(profile.path()));
    shell.manage(std::make_shared<browser::BrowserState>());
  }

  // Calls like the chrome of "main" would; runs asynchronous tasks to completion.
  Answer call(const std::string& name, Json payload = Json::object()) {
    return qv::testing::call_command(shell, name, std::move(payload));
  }

  // Declared before the shell, so it is destroyed after it: the store the shell holds never
  // outlives the folder object it was loaded from.
  qv::testing::TempFolder profile;
  platform::sim::SimShell shell;
};

TEST(CommandTable, HoldsTheProgramsCommands) {
  auto table = command_table();
  EXPECT_EQ(table.size(), 120u);  // the 119 of the chrome, and focus_page, which gives the keyboard back to a page
  std::set<std::string_view> names;
  int sync = 0;
  for (const auto& entry : table) {
    // insert reports false in second for a name already in the set, so a duplicate entry fails
    // with its name.
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    // The comparison adds 1 for a synchronous entry and 0 for any other, so 60 of the 120 entries
    // are left to run asynchronously.
    sync += entry.mode == CommandMode::Sync;
    // Every name matches, compared as a copy so no pointer equality can help.
    std::string copy(entry.name);
    // Compares addresses, not contents: the lookup must return the very entry of the table, which
    // works only while command_table hands out a view of shared storage and not a copy.
    EXPECT_EQ(find_command(copy), &entry) << entry.name;
  }
  // The bookmark files and lists are read on workers, and a reveal waits for the file manager on one.
  EXPECT_EQ(sync, 60);
}

TEST(CommandTable, NearMissesAreUnknown) {
  const std::string far_too_long(4096, 'a');
  // Each name is close to a real one or awkward in length: wrong case, a trailing space, a lost or
  // added letter, a hyphen for an underscore. The lookup has to compare the whole name, not a
  // prefix or just the length.
  for (const char* name : {"Get_tabs", "get_tabs ", "get_tab", "", "gettabs_", "previous-run",
                           "aaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaaaaaaa", "export_bookmarks_to_filee",
                           "import_bookmarks_from_files", far_too_long.c_str()}) {
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
}

TEST_F(Dispatcher, UnknownNameIsRefusedWithTheNameAsSent) {
  // A wrong capital is enough to miss the table. The caller still gets an answer, a refusal, so it
  // isn't left waiting.
  Answer answer = call("Get_tabs");
  EXPECT_TRUE(answer.answered);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Command Get_tabs not found");
}

TEST_F(Dispatcher, ClearingDownloadsEmptiesTheListAndTellsTheChromes) {
  shell.run_pending_main_jobs();  // the chrome of "main" listens
  store::Store& store = shell.state<store::Store>();
  store::add_download(store, "https://a.example/f", "f", "/d/f");
  Answer answer = call("clear_downloads");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, nullptr);
  EXPECT_TRUE(store::snapshot_downloads(store).empty());
  auto events = shell.emitted_events();
  ASSERT_EQ(events.size(), 1u);
  // Target and event are joined so that one comparison covers both; the target "*" addresses every
  // window rather than "main" alone.
  EXPECT_EQ(events[0].target + " " + events[0].event, "* downloads-changed");
}

// One call and its expected outcome. The payload is JSON text, parsed only when the case runs.
struct ArgumentCase {
  const char* command;
  const char* payload;
  const char* refusal;  // null: the arguments pass
};

// gtest prints a parameter through this overload, so a failing case shows the call that was made.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.command << " " << c.payload; }

class DispatcherArguments : public Dispatcher, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(DispatcherArguments, RefusesWithTheReadersText) {
  const auto& c = GetParam();
  Answer answer = call(c.command, Json::parse(c.payload));
  // Stops here when no answer came, since an untouched answer could otherwise pass for a refusal.
  ASSERT_TRUE(answer.answered);
  if (c.refusal == nullptr) {
    // Passing means that the whole command succeeded, not only that its arguments were read, so
    // these cases also need the fixture's state.
    EXPECT_TRUE(answer.ok) << answer.value;
  } else {
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, c.refusal);
  }
}

// The cases separate refusals that are easily merged. A missing key and an explicit null differ
// for a required string, while an optional folder accepts both. For an unsigned number, -1 is an
// invalid value but 1.5 is an invalid type. A variant may be a string or an object with one null
// member, so {"in":null} passes as "in", and its case counts: "Pause" is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatcherArguments,
    ::testing::Values(
        ArgumentCase{"close_tab", "{}",
                     "invalid args `tabId` for command `close_tab`: command close_tab missing required key tabId"},
        ArgumentCase{"close_tab", R"({"tabId":null})",
                     "invalid args `tabId` for command `close_tab`: invalid type: null, expected a string"},
        ArgumentCase{"close_tab", "[]",
                     "invalid args `tabId` for command `close_tab`: command close_tab missing required key tabId"},
        ArgumentCase{"add_bookmark", R"({"url":"https://a.example/","title":"A","folder":-1})",
                     "invalid args `folder` for command `add_bookmark`: invalid value: integer `-1`, expected u64"},
        ArgumentCase{
            "add_bookmark", R"({"url":"https://a.example/","title":"A","folder":1.5})",
            "invalid args `folder` for command `add_bookmark`: invalid type: floating point `1.5`, expected u64"},
        ArgumentCase{"add_bookmark", R"({"url":"https://a.example/","title":"A","folder":null})", nullptr},
        ArgumentCase{"add_bookmark", R"({"url":"https://a.example/","title":"A"})", nullptr},
        ArgumentCase{"remove_visit", R"({"url":5})",
                     "invalid args `url` for command `remove_visit`: invalid type: integer `5`, expected a string"},
        ArgumentCase{
            "set_new_tab_recents", R"({"show":"yes"})",
            "invalid args `show` for command `set_new_tab_recents`: invalid type: string \"yes\", expected a boolean"},
        ArgumentCase{"set_default_zoom", R"({"zoom":"1"})",
                     "invalid args `zoom` for command `set_default_zoom`: invalid type: string \"1\", expected f64"},
        ArgumentCase{"recent_pages", R"({"limit":-3})",
                     "invalid args `limit` for command `recent_pages`: invalid value: integer `-3`, expected usize"},
        ArgumentCase{"zoom_window", R"({"direction":"sideways"})",
                     "invalid args `direction` for command `zoom_window`: unknown variant `sideways`, expected one of "
                     "`in`, `out`, `reset`"},
        ArgumentCase{"zoom_window", R"({"direction":{"in":null}})", nullptr},
        ArgumentCase{"control_download", R"({"id":1,"action":"Pause"})",
                     "invalid args `action` for command `control_download`: unknown variant `Pause`, expected one of "
                     "`pause`, `resume`, `cancel`"},
        // Extra members are ignored.
        ArgumentCase{"set_homepage", R"({"homepage":null,"extra":true})", nullptr}),
    qv::testing::CaseNameFromPrint{});

TEST_F(Dispatcher, AsyncCommandAnswersTrueAndRefusesFromItsTask) {
  Answer answer;
  // The returned flag only says that the name is in the table. Here it is true although tabId is
  // missing; that refusal reaches the callback later, from the task.
  bool known = dispatch_command(shell, qv::testing::placed_parts(shell),
                                platform::CommandRequest{"close_tab", Json::object(), false, "main"},
                                [&answer](bool ok, Json value) {
                                  answer.answered = true;
                                  answer.ok = ok;
                                  answer.value = std::move(value);
                                });
  EXPECT_TRUE(known);
  // Runs the task to its end while the answer captured by reference is still alive.
  shell.settle();
  EXPECT_TRUE(answer.answered);
  EXPECT_FALSE(answer.ok);
}

TEST_F(Dispatcher, BytesPayloadIsRefusedByKey) {
  Answer answer;
  // The body is null and the flag after it marks a bytes payload, so there are no keys to look up.
  // Nothing is settled afterwards: the refusal must have arrived when the call returns.
  handle_command_call(shell, qv::testing::placed_parts(shell),
                      platform::CommandRequest{"remove_download", nullptr, true, "main"},
                      [&answer](bool ok, Json value) {
                        answer.ok = ok;
                        answer.value = std::move(value);
                      });
  EXPECT_EQ(answer.value,
            "invalid args `id` for command `remove_download`: command remove_download expected a value for key id but "
            "the IPC call used a bytes payload");
}

TEST_F(Dispatcher, PreviousRunAndFullscreenRunInTheDispatcher) {
  shell.state<RunStateHandle>().fill(PreviousRun{"0.9.1", RunOutcome::Unclean});
  Answer previous = call("previous_run");
  EXPECT_TRUE(previous.ok);
  EXPECT_EQ(previous.value.dump(), R"({"outcome":"unclean","version":"0.9.1"})");

  // The answer is the new state, so a window that starts out of fullscreen gives true, then false.
  EXPECT_EQ(call("toggle_fullscreen").value, true);
  EXPECT_EQ(call("toggle_fullscreen").value, false);
  // From here on the window refuses the change, and its own text must come through unaltered as
  // the refusal.
  shell.sim_window("main")->fail_fullscreen("no fullscreen here");
  Answer failed = call("toggle_fullscreen");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.value, "no fullscreen here");
}

}  // namespace
}  // namespace qv::app
