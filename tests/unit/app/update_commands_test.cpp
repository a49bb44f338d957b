// The update and what's-new commands through the dispatcher, and the start-up hand-over through the
// setup step, on the sim shell with a real profile folder.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "app/run_record.h"
#include "app/second_launch.h"
#include "app/setup.h"
#include "browser/browser_state.h"
#include "platform/sim/sim_shell.h"
#include "store/store.h"
#include "support/command_calls.h"
#include "support/temp_folder.h"
#include "update/pending_update.h"
#include "util/crypto/sha256.h"

namespace qv::app {
namespace {

using qv::testing::read_text;
using qv::testing::TempFolder;
using qv::testing::write_text;

// Each test gets its own profile folder and shell. SetUp writes a default settings.json, a test
// may then replace it or add other files, and start() reads what is there. Files that the start-up
// should see must therefore be written before start().
class UpdateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.create_window(platform::WindowConfig{.label = "main"}).ok());
    shell.manage(std::make_shared<LinkDelivery>());
    shell.manage(std::make_shared<browser::BrowserState>());
    executable = folder / "app/quorvane";
    write_text(executable, "the installed build");
    // Turning the automatic check off keeps start() from running one, so the update status is
    // still "unknown" when a test first asks for it.
    write_text(folder / "settings.json", R"({"bui_complete":true,"update":{"auto_check":false}})");
  }

  // A completed first run restores "main" on the blocking pool at start: let it finish.
  void TearDown() override { shell.settle(); }

  // Kept apart from SetUp so that a test can prepare the profile folder first.
  void start() {
    AppParts parts = qv::testing::placed_parts(shell);
    ASSERT_TRUE(
        setup_app_in(shell, SetupPaths{folder.path(), folder / "home/data", folder / "home/config", executable}, parts)
            .ok());
  }

  // Calls like the chrome of "main" would; answers the value or the refusal text.
  std::pair<bool, Json> call(const std::string& name, Json payload = Json::object()) {
    // The answer begins as a refusal, so a command that does not answer counts as failed. The
    // callback writes into this local by reference, which is why settle() has to run before the
    // return.
    std::pair<bool, Json> answer{false, Json()};
    handle_command_call(shell, qv::testing::placed_parts(shell),
                        platform::CommandRequest{name, std::move(payload), false, "main"},
                        [&answer](bool ok, Json value) {
                          answer = {ok, std::move(value)};
                        });
    shell.settle();
    return answer;
  }

  Json settings() {
    // Saves may still be waiting to be written; without the flush the file could show the settings
    // from before the command.
    shell.state<store::Store>().flush_saves();
    return Json::parse(read_text(folder / "settings.json"));
  }

  // Members are destroyed in reverse order, so the shell and the state it manages go before the
  // folder they write into. Keep the folder declared first.
  TempFolder folder;
  platform::sim::SimShell shell;
  std::filesystem::path executable;
};

TEST_F(UpdateCommands, PolicyCommandsAnswerTheStateAndSave) {
  start();
  auto [ok, state] = call("get_update_state");
  ASSERT_TRUE(ok) << state;
  EXPECT_EQ(to_compact_text(state),
            R"({"currentVersion":"1.0.0-preview.9","channel":"preview","autoCheck":false,"checking":false,)"
            R"("lastChecked":null,"status":{"kind":"unknown"}})");

  EXPECT_EQ(call("set_update_auto_check", {{"enabled", true}}).second["autoCheck"], true);
  EXPECT_EQ(settings()["update"]["auto_check"], true);

  // The blanks, the leading "v" and the build part after "+" are dropped before saving, so "
  // v2.0.0+build " is stored as "2.0.0".
  EXPECT_TRUE(call("skip_update_version", {{"version", " v2.0.0+build "}}).first);
  EXPECT_EQ(settings()["update"]["skipped_version"], "2.0.0");

  // Two numbers do not make a version. The refusal quotes the text as it was sent, with its
  // blanks, not the trimmed form.
  auto refused = call("skip_update_version", {{"version", " 2.0 "}});
  EXPECT_FALSE(refused.first);
  EXPECT_EQ(refused.second, "` 2.0 ` is not a version this browser understands");
  // A huge value is quoted cut, not whole.
  auto huge = call("skip_update_version", {{"version", std::string(2 << 20, 'h')}});
  // 2 << 20 is 2,097,152 characters; the message keeps the first 1024 of them and ends the quote
  // with an ellipsis.
  EXPECT_FALSE(huge.first);
  EXPECT_EQ(huge.second, "`" + std::string(1024, 'h') + "…` is not a version this browser understands");
  // A refused value leaves the version skipped earlier in place.
  EXPECT_EQ(settings()["update"]["skipped_version"], "2.0.0");

  EXPECT_TRUE(call("forget_skipped_update").first);
  EXPECT_EQ(settings()["update"]["skipped_version"], nullptr);

  // The text "true" is not converted to a boolean: the call is refused and the true saved earlier
  // stays.
  auto wrong_type = call("set_update_auto_check", {{"enabled", "true"}});
  EXPECT_FALSE(wrong_type.first);
  EXPECT_EQ(settings()["update"]["auto_check"], true);
}

TEST_F(UpdateCommands, FirstStartChecksByItselfOnce) {
  // Replaces the file from SetUp with one that says nothing about auto_check, which leaves the
  // automatic check on.
  write_text(folder / "settings.json", R"({"bui_complete":true})");
  start();
  // call() settles only after handing over its command, so without this the state could be read
  // before the check has ended.
  shell.settle();
  auto state = call("get_update_state").second;
  EXPECT_EQ(
      to_compact_text(state["status"]),
      R"({"kind":"failed","problem":"unreachable","detail":"could not read https://127.0.0.1:9/quorvane/manifest.json"})");
  // The device id is made and saved even though the check fails, whereas last_checked stays null
  // after a failure.
  EXPECT_EQ(settings()["update"]["device_id"].get<std::string>().size(), 32u);
  EXPECT_EQ(settings()["update"]["last_checked"], nullptr);
  std::size_t events = 0;
  // The comparison gives 0 or 1, so the sum is the number of "update-changed" events; a second
  // check would raise it above one.
  for (const auto& event : shell.emitted_events()) events += event.event == "update-changed";
  EXPECT_EQ(events, 1u);
}

TEST_F(UpdateCommands, WhatsNewIsMarkedSeenOnce) {
  // The record of the last run names preview.8 while this build is preview.9, which makes
  // "updated" true. It has to exist before start(), because the comparison needs the earlier
  // version.
  write_text(folder / "run.json",
             R"({"outcome":"clean","version":"1.0.0-preview.8","started_version":"1.0.0-preview.8"})");
  start();
  EXPECT_EQ(
      to_compact_text(call("whats_new_state").second),
      R"({"currentVersion":"1.0.0-preview.9","notesVersion":"1.0.0-preview.8","seenVersion":null,"updated":true,"unseen":true})");
  // The second round shows that marking again changes nothing. The version saved as seen is that
  // of the notes, preview.8, not the current preview.9, and "unseen" turns false once those two
  // agree.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(
        to_compact_text(call("mark_whats_new_seen").second),
        R"({"currentVersion":"1.0.0-preview.9","notesVersion":"1.0.0-preview.8","seenVersion":"1.0.0-preview.8","updated":true,"unseen":false})");
    EXPECT_EQ(settings()["whats_new_seen"], "1.0.0-preview.8");
  }
  auto notes = call("whats_new_release");
  ASSERT_TRUE(notes.first);
  EXPECT_EQ(notes.second["sections"].size(), 9u);
}

TEST_F(UpdateCommands, StartCompletesTheHandOverOfTheRunningExecutable) {
  // This is the digest of the very bytes SetUp wrote as the executable, so the record below
  // describes the build that is running. That match lets the start complete the hand-over: it
  // saves the version and digest, then removes the old build and the record.
  const std::string digest = crypto::to_hex(crypto::sha256(std::string_view("the installed build")));
  const auto old_path = folder / "app/quorvane.old";
  write_text(old_path, "the previous build");
  // The file named by pending_path is not created here, and the hand-over completes without it.
  // Digest and paths are pasted into the JSON as they are, so they must not contain characters
  // that JSON escapes.
  write_text(update::pending_record_path(folder.path()),
             R"({"version":"1.0.1","sha256":")" + digest + R"(","old_path":")" + old_path.string() +
                 R"(","pending_path":")" + (folder / "updates/quorvane-1.0.1.new").string() + R"("})");
  start();
  EXPECT_EQ(settings()["update"]["installed_version"], "1.0.1");
  EXPECT_EQ(settings()["update"]["installed_sha256"], digest);
  EXPECT_FALSE(std::filesystem::exists(old_path));
  EXPECT_FALSE(std::filesystem::exists(update::pending_record_path(folder.path())));
  // The installed version now stands for the running one in the channel shown.
  EXPECT_EQ(call("get_update_state").second["channel"], "stable");
}

}  // namespace
}  // namespace qv::app
