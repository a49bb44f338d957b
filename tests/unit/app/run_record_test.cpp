/*
 * Follows the small record that tells one start how the previous run ended. The first tests take
 * the format alone: writing it, parsing it and deriving the previous run from it. The lifecycle
 * tests then do whole starts and exits on a simulated shell: a start reads the old record,
 * replaces it with "unclean", and only an orderly exit turns that into "clean". A run that is
 * killed therefore leaves "unclean" behind without doing anything.
 */
#include "app/run_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "app/exit_handler.h"
#include "app/previous_run.h"
#include "app/second_launch.h"
#include "app/setup.h"
#include "browser/browser_state.h"
#include "platform/sim/sim_shell.h"
#include "store/settings.h"
#include "store/store.h"
#include "support/case_names.h"
#include "support/command_calls.h"
#include "support/temp_folder.h"
#include "util/damaged_file.h"
#include "util/time.h"

namespace qv::app {
namespace {

using qv::testing::read_text;
using qv::testing::TempFolder;
using qv::testing::write_text;

TEST(RunRecord, SerializesCompactlyInMemberOrder) {
  // The members are the outcome, the version of the run before, and the version that started this
  // run. An absent version is written as null, not left out.
  RunFile fresh{RunOutcome::Unclean, std::nullopt, "1.0.0-preview.9"};
  std::string text = serialize_run_file(fresh);
  EXPECT_EQ(text, R"({"outcome":"unclean","version":null,"started_version":"1.0.0-preview.9"})");
  EXPECT_EQ(text.size(), 72u);
  // Quotes inside a version must be escaped, or the next start couldn't parse the record.
  EXPECT_EQ(serialize_run_file(RunFile{RunOutcome::Clean, "0.9 \"beta\"", "1.0.0-preview.9"}),
            R"({"outcome":"clean","version":"0.9 \"beta\"","started_version":"1.0.0-preview.9"})");
}

// A record's text and what should come of it. Readable is kept apart from the outcome because a
// refused record and a missing one both lead to an unknown run.
struct ReadingCase {
  const char* text;
  bool readable;
  RunOutcome outcome;
  std::optional<std::string> previous_version;
};

// Goes through std::string so that gtest quotes the text and escapes its control characters, which
// keeps tabs and line breaks visible.
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.text)); }

class RunRecordReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(RunRecordReading, DerivesThePreviousRun) {
  const auto& c = GetParam();
  RunFileReading reading = parse_run_file(c.text);
  EXPECT_EQ(std::holds_alternative<RunFile>(reading), c.readable) << c.text;
  // Derivation takes the reading whether or not it holds a record; a refused one yields an unknown
  // outcome and no version.
  PreviousRun previous = previous_run_from(reading);
  EXPECT_EQ(previous.outcome, c.outcome) << c.text;
  EXPECT_EQ(previous.version, c.previous_version) << c.text;
}

// The version that started the run wins, and the older one is only a fallback: "0.8.0" with
// started "1.0.0-preview.9" gives the latter, but with a null start it gives "0.8.0". A record may
// also be an array in member order with two or three elements; one or four are refused. Unknown
// members are skipped, yet a repeated outcome, a number as version, text after the record or a
// leading byte order mark refuses the whole record.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunRecordReading,
    ::testing::Values(ReadingCase{R"({"outcome":"clean"})", true, RunOutcome::Clean, std::nullopt},
                      ReadingCase{R"({"outcome":"clean","version":"0.8.0","started_version":"1.0.0-preview.9"})", true,
                                  RunOutcome::Clean, "1.0.0-preview.9"},
                      ReadingCase{R"({"outcome":"unclean","version":"0.8.0","started_version":null})", true,
                                  RunOutcome::Unclean, "0.8.0"},
                      ReadingCase{R"(["unclean","0.7.1"])", true, RunOutcome::Unclean, "0.7.1"},
                      ReadingCase{R"(["clean",null,"1.0.0"])", true, RunOutcome::Clean, "1.0.0"},
                      ReadingCase{R"({"outcome":{"unclean":null}})", true, RunOutcome::Unclean, std::nullopt},
                      ReadingCase{R"({"started_version":"2","outcome":"clean","extra":[1,{"a":2}]})", true,
                                  RunOutcome::Clean, "2"},
                      ReadingCase{" \t\n{\"outcome\":\"clean\"}\r\n", true, RunOutcome::Clean, std::nullopt},
                      // Refused records count as unknown.
                      ReadingCase{R"({"outcome":"Clean"})", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{R"({"outcome":"crashed"})", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{R"({"outcome":"clean","outcome":"clean"})", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{R"({"version":"1"})", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{R"({"outcome":"clean","version":5})", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{R"({"outcome":{"clean":1}})", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{R"(["clean"])", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{R"([])", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{R"(["clean",null,null,null])", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{R"("clean")", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{R"(null)", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{R"({"outcome":"clean"} x)", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{"", false, RunOutcome::Unknown, std::nullopt},
                      ReadingCase{"\xEF\xBB\xBF{\"outcome\":\"clean\"}", false, RunOutcome::Unknown, std::nullopt}),
    qv::testing::CaseNameFromPrint{});

// A record whose end lies past the size bound of the profile files: a start must not read it at all.
// The file is sparse, so the fixture costs no disk; its padding is not JSON, so a reader that read it
// whole would call it unreadable rather than no record.
void write_oversized_record(const std::filesystem::path& path) {
  write_text(path, R"({"outcome":"clean"})");
  // One byte over is the least that breaks the bound, so a limit that is off by one shows up.
  std::filesystem::resize_file(path, kMaxProfileFileBytes + 1);
}

TEST(RunRecord, MissingNonUtf8OrOversizedFileIsNoRecord) {
  TempFolder folder;
  EXPECT_TRUE(std::holds_alternative<NoRecord>(read_run_file(folder / "run.json")));
  // The byte FF can't occur in UTF-8. Such a file counts as having no record at all, which differs
  // from text that was read but couldn't be parsed.
  write_text(folder / "run.json", "{\"outcome\":\"clean\",\"version\":\"\xFF\"}");
  EXPECT_TRUE(std::holds_alternative<NoRecord>(read_run_file(folder / "run.json")));
  write_oversized_record(folder / "run.json");
  EXPECT_TRUE(std::holds_alternative<NoRecord>(read_run_file(folder / "run.json")));
}

TEST(RunRecord, WriterLeavesNoTemporaryFileAndCreatesFolders) {
  TempFolder folder;
  // Neither parent folder exists yet; the writer has to make both.
  auto path = folder / "deep/er/run.json";
  write_run_file(path, RunFile{RunOutcome::Clean, std::nullopt, "1.0.0-preview.9"});
  EXPECT_EQ(read_text(path), R"({"outcome":"clean","version":null,"started_version":"1.0.0-preview.9"})");
  EXPECT_FALSE(std::filesystem::exists(folder / "deep/er/run.json.tmp"));
}

// Holds what one start and its exit share. Unlike a test that only calls commands, it places no
// store or run state: the setup step does that, and the tests fetch them from the shell
// afterwards.
class RunLifecycle : public ::testing::Test {
 protected:
  Json start_and_ask() {
    parts = qv::testing::placed_parts(shell);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(setup_app_in(shell, paths(), parts).ok());
    return previous_run(shell.state<RunStateHandle>());
  }
  SetupPaths paths() const {
    return SetupPaths{folder.path(), folder / "home/data", folder / "home/config", "/opt/q/quorvane"};
  }
  TempFolder folder;
  platform::sim::SimShell shell;
  // Kept beyond the start because the exit handler works on the same parts. As the last member
  // declared up to here it is destroyed first, before the shell and the folder.
  AppParts parts;  // as the last start placed them
  void SetUp() override {
    ASSERT_TRUE(shell.create_window(platform::WindowConfig{.label = "main"}).ok());
    shell.manage(std::make_shared<LinkDelivery>());
    shell.manage(std::make_shared<browser::BrowserState>());
  }
  // A completed first run restores "main" on the blocking pool at start: let it finish.
  void TearDown() override { shell.settle(); }
  // Must come before the start, which reads the settings to choose between "main" and the
  // first-run window.
  void complete_first_run() { write_text(folder / "settings.json", R"({"bui_complete":true})"); }
};

TEST_F(RunLifecycle, FirstStartIsUnknownAndRecordsUnclean) {
  // With no record there is nothing to tell, so the answer is unknown. The file nevertheless holds
  // "unclean" right after the start, long before any exit.
  EXPECT_EQ(start_and_ask(), Json::parse(R"({"outcome":"unknown","version":null})"));
  EXPECT_EQ(read_text(folder / "run.json"),
            R"({"outcome":"unclean","version":null,"started_version":"1.0.0-preview.9"})");
  // A first start opens the first-run window and leaves "main" hidden.
  EXPECT_FALSE(shell.window("main")->is_visible());
  ASSERT_NE(shell.sim_window("setup"), nullptr);
  EXPECT_TRUE(shell.sim_window("setup")->is_visible());
}

TEST_F(RunLifecycle, AfterACleanExitTheNextStartSeesClean) {
  write_text(folder / "run.json", R"({"outcome":"clean","version":"0.9.0","started_version":"1.0.0-preview.8"})");
  // Versions move along by one: the old start version, preview.8, is reported and stored as the
  // version, and the running preview.9 becomes the start version. The older "0.9.0" drops out.
  EXPECT_EQ(start_and_ask(), Json::parse(R"({"outcome":"clean","version":"1.0.0-preview.8"})"));
  EXPECT_EQ(read_text(folder / "run.json"),
            R"({"outcome":"unclean","version":"1.0.0-preview.8","started_version":"1.0.0-preview.9"})");
}

// A record that cannot be read is kept as "run.json.corrupt-<ms>" before this run's record replaces it.
TEST_F(RunLifecycle, UnreadableRecordIsUnknownKeptAsideAndReplaced) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    // False for damage that reading treats as no record: bad UTF-8, a folder or an oversized file.
    // Those start without this log line but are still moved aside.
    bool logs_unreadable;
  };
  const auto run_file = folder / "run.json";
  const Case cases[] = {
      {"not JSON", [&] { write_text(run_file, "{not json"); }, true},
      {"empty", [&] { write_text(run_file, ""); }, true},
      {"not UTF-8", [&] { write_text(run_file, "{\"outcome\":\"clean\",\"version\":\"\xFF\"}"); }, false},
      {"a folder", [&] { std::filesystem::create_directories(run_file / "inside"); }, false},
      {"over the size bound", [&] { write_oversized_record(run_file); }, false},
  };
  // Fixes the milliseconds that go into the name of the kept file, so the test can look for that
  // exact name.
  set_clock_for_testing([] { return std::uint64_t{1'700'000'000'000}; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own shell, since a start fills state that belongs to one run.
    platform::sim::SimShell fresh;
    ASSERT_TRUE(fresh.create_window(platform::WindowConfig{.label = "main"}).ok());
    fresh.manage(std::make_shared<LinkDelivery>());
    fresh.manage(std::make_shared<browser::BrowserState>());
    // Clears the kept file of the case before; with the clock fixed it has the same name and would
    // satisfy the check below by itself.
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    c.damage();
    ::testing::internal::CaptureStderr();
    AppParts fresh_parts = qv::testing::placed_parts(fresh);
    ASSERT_TRUE(setup_app_in(fresh, paths(), fresh_parts).ok());
    std::string lines = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(previous_run(fresh.state<RunStateHandle>()), Json::parse(R"({"outcome":"unknown","version":null})"));
    // Compares presence with the expected flag, so a line that appears when it shouldn't fails as
    // well.
    EXPECT_EQ(lines.find("quorvane: could not read the previous run's record; treating it as unknown\n") !=
                  std::string::npos,
              c.logs_unreadable);
    EXPECT_NE(lines.find("[RUN] previous run: Unknown (version unknown)\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder / "run.json.corrupt-1700000000000"));
    EXPECT_EQ(read_text(run_file), R"({"outcome":"unclean","version":null,"started_version":"1.0.0-preview.9"})");
    // Finishes the writes of this start before the next case deletes the folder under them.
    fresh.state<store::Store>().flush_saves();
  }
  // The clock is set outside the fixture, so the fixed time is taken out again for the tests that
  // follow.
  set_clock_for_testing({});
}

TEST_F(RunLifecycle, ExitPutsEveryPendingSaveOnDiskBeforeRecordingACleanRun) {
  complete_first_run();
  start_and_ask();
  auto& store = shell.state<store::Store>();
  // Twenty quick changes leave saves pending at the exit. The last one, i = 19, must be what the
  // file holds.
  for (int i = 0; i < 20; ++i) {
    store::change_settings(store,
                           [i](store::SettingsFile& s) { s.homepage = "https://" + std::to_string(i) + ".example/"; });
  }
  on_run_event(parts, platform::RunEvent::ExitRequested);
  // No flush here: the exit handler has waited for the saves.
  EXPECT_EQ(Json::parse(read_text(folder / "settings.json"))["homepage"], "https://19.example/");
  // Clean is claimed only after the saves are down; in the other order a kill in between would
  // leave a "clean" record beside old settings.
  EXPECT_EQ(Json::parse(read_text(folder / "run.json"))["outcome"], "clean");
}

TEST_F(RunLifecycle, ExitWritesCleanOnceThoughBothEventsArrive) {
  write_text(folder / "run.json", R"({"outcome":"unclean","started_version":"0.5.0"})");
  EXPECT_EQ(start_and_ask(), Json::parse(R"({"outcome":"unclean","version":"0.5.0"})"));
  on_run_event(parts, platform::RunEvent::ExitRequested);
  // The exit changes the outcome alone. Both versions stay as the start wrote them, with "0.5.0"
  // taken from the earlier start version.
  const std::string clean = R"({"outcome":"clean","version":"0.5.0","started_version":"1.0.0-preview.9"})";
  EXPECT_EQ(read_text(folder / "run.json"), clean);
  // A second exit event finds the run state taken and writes nothing.
  write_text(folder / "run.json", "sentinel");
  on_run_event(parts, platform::RunEvent::Exit);
  EXPECT_EQ(read_text(folder / "run.json"), "sentinel");
}

TEST_F(RunLifecycle, AFailedShowFailsTheStep) {
  // A first run would keep "main" hidden and never reach the failing show.
  complete_first_run();
  shell.sim_window("main")->fail_next_show("no display");
  // Calls the setup step directly because the helper expects it to succeed.
  parts = qv::testing::placed_parts(shell);
  auto status = setup_app_in(shell, paths(), parts);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "no display");
}

}  // namespace
}  // namespace qv::app
