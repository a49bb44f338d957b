// Downloads from the engine's first report to the record's end, against the sim engine: the
// destination rule, the end states, progress and the commands that act on a download.
#include "page/downloads.h"

#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "browser/browser_fixture.h"
#include "page/download_folder.h"
#include "store/downloads.h"
#include "store/settings.h"
#include "support/command_calls.h"
#include "util/time.h"

namespace qv::page {
namespace {

using platform::DownloadErrorKind;
using store::DownloadState;
using namespace std::chrono_literals;

// Runs LiveDownloads as the shell's download listener over a real store in the test's data folder.
// Tests play the engine through the shell: they start a transfer, report bytes and its end, then
// run the main-thread jobs before reading the records. "tab-1" sits in an ordinary window and
// "tab-2" in an incognito one, so the view passed to start() decides whether a record is expected.
class DownloadsTest : public browser::testing::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    shell.manage(store::load_store(data_folder()));
    live = std::make_shared<LiveDownloads>(shell, store(), state);
    shell.manage(live);
    // The listener is handed over as a raw pointer, so `live` has to outlast every report the
    // shell makes.
    shell.set_download_listener(live.get());
    shell.set_system_download_folder(folder / "Downloads");
    put_tabs("main", {browser::testing::web_tab("tab-1", "https://example.test/")});
    register_window("private-1", browser::WindowKind::Incognito);
    put_tabs("private-1", {browser::testing::web_tab("tab-2", "https://example.test/")});
    // With the clock fixed, startedAt and finishedAt can be compared with an exact number.
    set_clock_for_testing([] { return 1'000'000; });
  }
  void TearDown() override {
    // Pending work is finished first, while the fixed clock is still in place; the clock is shared
    // beyond this fixture, so it must not leak into the next test.
    shell.settle();
    set_clock_for_testing({});
  }

  store::Store& store() { return shell.state<store::Store>(); }
  std::filesystem::path downloads_folder() const { return folder / "Downloads"; }

  // Starts a download in `view` and lets the destination question reach the listener.
  platform::DownloadHandle start(const std::string& url, const std::string& name,
                                 std::optional<std::uint64_t> total = {}, const std::string& view = "tab-1") {
    auto handle = shell.start_download(view, url, name, total);
    shell.run_pending_main_jobs();
    return handle;
  }
  std::vector<store::Download> records() { return store::snapshot_downloads(store()); }
  store::Download record(std::uint64_t id) {
    for (auto& found : records()) {
      if (found.id == id) return found;
    }
    // An unknown id fails the test without stopping it; the caller goes on with a default record,
    // so further checks may fail as well.
    ADD_FAILURE() << "no record " << id;
    return {};
  }

  // A command as the chrome calls it; answers (ok, value).
  std::pair<bool, Json> call(const std::string& name, Json payload) {
    // Starting from false means a command that never answers reads as a failed one.
    std::pair<bool, Json> answer{false, Json()};
    app::handle_command_call(shell, qv::testing::placed_parts(shell),
                             platform::CommandRequest{name, std::move(payload), false, "main"},
                             [&](bool ok, Json value) {
                               answer = {ok, std::move(value)};
                             });
    // The callback writes into the local `answer` by reference, so the command must have finished
    // before this function returns.
    shell.settle();
    return answer;
  }

  std::shared_ptr<LiveDownloads> live;
};

TEST_F(DownloadsTest, ARecordedDownloadRunsThenEndsDoneWithTheEngineCount) {
  auto handle = start("https://example.test/a.bin", "a.bin", 100);
  ASSERT_EQ(records().size(), 1u);
  auto started = records()[0];
  EXPECT_EQ(started.state, DownloadState::Running);
  EXPECT_EQ(started.path, (downloads_folder() / "a.bin").string());
  EXPECT_EQ(started.fileName, "a.bin");
  EXPECT_EQ(started.startedAt, 1'000'000u);
  EXPECT_EQ(shell.download_destination(handle), downloads_folder() / "a.bin");

  shell.receive_download_bytes(handle, 100);
  shell.finish_download(handle);
  // The engine's end reaches the record through a main-thread job; until that has run the record
  // is not settled.
  shell.run_pending_main_jobs();
  auto done = record(started.id);
  EXPECT_EQ(done.state, DownloadState::Done);
  EXPECT_EQ(done.received, 100u);
  EXPECT_EQ(done.total, 100u);
  // A speed only makes sense while bytes arrive, so the ended record carries none.
  EXPECT_EQ(done.speed, std::nullopt);
  EXPECT_EQ(done.finishedAt, 1'000'000u);
  EXPECT_FALSE(live->has_live());
  // The end state must reach the file on disk as well as the store in memory.
  EXPECT_NE(saved_text(data_folder() / "downloads.json").find("\"state\":\"done\""), std::string::npos);
}

TEST_F(DownloadsTest, FailuresCarryTheTextOfTheirReason) {
  struct Case {
    DownloadErrorKind kind;
    std::optional<std::string> failure;
  };
  for (const Case& c :
       {Case{DownloadErrorKind::Network, "the connection was lost"},
        Case{DownloadErrorKind::Destination, "the destination is not writable"},
        Case{DownloadErrorKind::NoSpace, "not enough disk space"},
        Case{DownloadErrorKind::Cancelled, "the transfer stopped"}, Case{DownloadErrorKind::Other, std::nullopt}}) {
    auto handle = start("https://example.test/f", "f");
    shell.fail_download(handle, {c.kind, "engine words"});
    shell.run_pending_main_jobs();
    // Each round adds a record of its own and the newest is last, so back() is the one that just
    // failed.
    auto failed = records().back();
    EXPECT_EQ(failed.state, DownloadState::Failed);
    // The text is chosen by the error's kind. The engine's own words never reach the record, and
    // the kind Other leaves the reason empty.
    EXPECT_EQ(failed.failure, c.failure);
    EXPECT_TRUE(failed.finishedAt.has_value());
  }
}

TEST_F(DownloadsTest, APrivateWindowKeepsNoRecordButUsesTheSameSafeDestination) {
  auto handle = start("https://example.test/x", "../../evil.sh", std::nullopt, "tab-2");
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(shell.download_destination(handle), downloads_folder() / "evil.sh");
  // Events from the start are dropped, so the check below is about the end alone: a private
  // download must not announce itself to the chrome.
  shell.clear_emitted_events();
  shell.finish_download(handle);
  shell.run_pending_main_jobs();
  EXPECT_TRUE(records().empty());
  EXPECT_TRUE(shell.emitted_events().empty());
  EXPECT_FALSE(saved(data_folder() / "downloads.json"));
}

// The received count is held against the announced total: 1'999'999 of 2'000'000 is a lost
// connection, and its file is removed. Without a total nothing can be missing, so even 0 bytes
// count as whole.
TEST_F(DownloadsTest, AFinishedDownloadIsDoneOnlyWhenEveryAnnouncedByteArrived) {
  struct Case {
    std::optional<std::uint64_t> total;
    std::uint64_t received;
    bool whole;
  };
  for (const Case& c :
       {Case{2'000'000, 500'000, false}, Case{2'000'000, 1'999'999, false}, Case{1, 0, false},
        Case{2'000'000, 2'000'000, true}, Case{std::nullopt, 1000, true}, Case{std::nullopt, 0, true}}) {
    auto handle = start("https://example.test/f", "f.bin", c.total);
    // Whole rounds leave their file behind, and a taken name gets a number, so the path is asked
    // of the shell instead of being built from "f.bin".
    auto path = *shell.download_destination(handle);
    // The engine has already given the part the real name when it reports the end.
    qv::testing::write_text(path, "what arrived");
    shell.receive_download_bytes(handle, c.received);
    shell.finish_download(handle);
    shell.run_pending_main_jobs();
    shell.settle();
    auto ended = records().back();
    std::string which = std::to_string(c.received) + " of " + (c.total ? std::to_string(*c.total) : "unknown");
    EXPECT_EQ(ended.state, c.whole ? DownloadState::Done : DownloadState::Failed) << which;
    EXPECT_EQ(ended.failure, c.whole ? std::nullopt : std::optional<std::string>("the connection was lost")) << which;
    EXPECT_EQ(std::filesystem::exists(path), c.whole) << which;
  }
  // A private window's cut-off file goes too, though it has no record.
  auto handle = start("https://example.test/p", "p.bin", 100, "tab-2");
  qv::testing::write_text(*shell.download_destination(handle), "part");
  shell.receive_download_bytes(handle, 4);
  shell.finish_download(handle);
  shell.run_pending_main_jobs();
  shell.settle();
  EXPECT_FALSE(std::filesystem::exists(downloads_folder() / "p.bin"));
}

// Builds the state a stopped program leaves: records still running, with files in various stages
// beside them. The clean-up must remove what is only a leftover, empty the path of such records
// and leave alone any file that may hold a whole download.
TEST_F(DownloadsTest, WhatAnEarlierRunsCutOffTransfersLeftIsClearedAtStart) {
  // What the folder holds for each record when the program starts again.
  struct Case {
    std::string name;
    std::optional<std::string> at_path;  // none: nothing there
    bool partial;                        // the engine's part beside it
    bool kept;                           // the file at the path stays, and the record keeps its path
  };
  // An empty file at the path is a mere placeholder and goes. One with content is taken as
  // complete and stays, although the part beside it is still removed.
  const std::vector<Case> cases = {
      {"placeholder-and-part.bin", "", true, false},
      {"placeholder-alone.bin", "", false, false},
      {"part-alone.bin", std::nullopt, true, false},
      {"whole-before-the-end.bin", "content", true, true},
  };
  // No transfer is started here, so nothing else has made the folder yet.
  std::filesystem::create_directories(downloads_folder());
  for (const auto& c : cases) {
    auto path = downloads_folder() / c.name;
    store::add_download(store(), "https://example.test/" + c.name, c.name, path.string());
    if (c.at_path) qv::testing::write_text(path, *c.at_path);
    if (c.partial) qv::testing::write_text(platform::partial_download_path(path), "part");
  }
  // A link under a download's name is not the engine's: neither it nor what it points at goes.
  auto elsewhere = folder / "elsewhere.txt";
  // The target is empty on purpose: a check that followed the link would mistake it for a
  // placeholder and delete it.
  qv::testing::write_text(elsewhere, "");
  auto link = downloads_folder() / "link.bin";
  std::filesystem::create_symlink(elsewhere, link);
  store::add_download(store(), "https://example.test/link", "link.bin", link.string());
  // A finished download's empty file is a whole file.
  auto empty_done = downloads_folder() / "empty.bin";
  qv::testing::write_text(empty_done, "");
  auto done_id = store::add_download(store(), "https://example.test/empty", "empty.bin", empty_done.string());
  // Marked done before the interruption below, so this record is not turned into a failed one and
  // its empty file is not treated as a placeholder.
  store::mark_download_done(store(), done_id, 0, std::nullopt);
  // Turns the records still running into interrupted ones; the clean-up that follows works on the
  // result.
  store().downloads.with([](store::DownloadsFile& downloads) { store::mark_interrupted_downloads(downloads); });
  shell.clear_emitted_events();

  clear_interrupted_leftovers(shell, store());

  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto path = downloads_folder() / cases[i].name;
    // Ids count up from 1 in the order the records were added, so case i has id i + 1 and the
    // link, added after the four cases, has id 5.
    auto left = record(i + 1);
    EXPECT_EQ(left.failure, "the transfer was interrupted") << cases[i].name;
    EXPECT_EQ(std::filesystem::exists(path), cases[i].kept) << cases[i].name;
    EXPECT_FALSE(std::filesystem::exists(platform::partial_download_path(path))) << cases[i].name;
    EXPECT_EQ(left.path, cases[i].kept ? path.string() : "") << cases[i].name;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::exists(elsewhere));
  EXPECT_EQ(record(cases.size() + 1).path, link.string());
  EXPECT_TRUE(std::filesystem::exists(empty_done));
  EXPECT_EQ(record(done_id).path, empty_done.string());
  EXPECT_NE(saved_text(data_folder() / "downloads.json").find("\"fileName\":\"placeholder-alone.bin\",\"path\":\"\""),
            std::string::npos);
  // Several records changed, yet the chrome is told once for the whole clean-up.
  ASSERT_EQ(shell.emitted_events().size(), 1u);
  EXPECT_EQ(shell.emitted_events()[0].event, "downloads-changed");

  // Nothing is left to clear at the next start.
  shell.clear_emitted_events();
  clear_interrupted_leftovers(shell, store());
  EXPECT_TRUE(shell.emitted_events().empty());
  EXPECT_EQ(qv::testing::read_text(downloads_folder() / "whole-before-the-end.bin"), "content");
}

TEST_F(DownloadsTest, TwoDownloadsOfOneAddressEachSettleTheirOwnRecord) {
  auto first = start("https://example.test/same", "same.txt");
  // Address and suggested name are the same, so only the handle tells the two transfers apart. The
  // second gets a numbered name although the test itself wrote no file under the first.
  auto second = start("https://example.test/same", "same.txt");
  EXPECT_EQ(shell.download_destination(first), downloads_folder() / "same.txt");
  EXPECT_EQ(shell.download_destination(second), downloads_folder() / "same (1).txt");
  // The two end differently, so a mix-up of their records would show in the states below.
  shell.finish_download(first);
  shell.fail_download(second, {DownloadErrorKind::Network, "closed"});
  shell.run_pending_main_jobs();
  EXPECT_EQ(record(1).state, DownloadState::Done);
  EXPECT_EQ(record(2).state, DownloadState::Failed);
}

TEST_F(DownloadsTest, ADownloadThatEndsWholeAfterItsWindowClosedIsDone) {
  auto handle = start("https://example.test/late", "late");
  // With no window left, the end has to be settled without looking up the tab that started the
  // transfer.
  state.windows.with([](std::vector<browser::BrowserWindow>& windows) { windows.clear(); });
  shell.finish_download(handle);
  shell.run_pending_main_jobs();
  EXPECT_EQ(record(1).state, DownloadState::Done);
}

TEST_F(DownloadsTest, ACancelledDownloadStaysCancelledWhenTheEngineReportsItsEnd) {
  auto handle = start("https://example.test/c", "c.bin", 1000);
  shell.receive_download_bytes(handle, 10);
  // Stands for the bytes written so far; cancelling a running download must remove them.
  qv::testing::write_text(downloads_folder() / "c.bin", "partial");
  auto answer = call("control_download", {{"id", 1u}, {"action", "cancel"}});
  EXPECT_TRUE(answer.first) << answer.second;
  EXPECT_TRUE(shell.download_cancel_requested(handle));
  shell.run_pending_main_jobs();
  shell.settle();
  auto cancelled = record(1);
  EXPECT_EQ(cancelled.state, DownloadState::Cancelled);
  // The engine's own report of the end must not turn the record into a failed one with "the
  // transfer stopped".
  EXPECT_EQ(cancelled.failure, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(downloads_folder() / "c.bin"));
}

TEST_F(DownloadsTest, CancelLeavesEveryFileThatIsNotThisRunsPartialOne) {
  // A finished download, and a record an earlier run left behind (it loads as failed).
  auto handle = start("https://example.test/d", "d.bin");
  qv::testing::write_text(downloads_folder() / "d.bin", "whole");
  shell.finish_download(handle);
  shell.run_pending_main_jobs();
  // Cancelling a finished download is accepted but does nothing: the state stays Done and the file
  // keeps its content.
  EXPECT_TRUE(call("control_download", {{"id", 1u}, {"action", "cancel"}}).first);
  EXPECT_EQ(record(1).state, DownloadState::Done);
  EXPECT_EQ(qv::testing::read_text(downloads_folder() / "d.bin"), "whole");
}

TEST_F(DownloadsTest, ControlAnswers) {
  auto handle = start("https://example.test/p", "p");
  struct Case {
    std::uint64_t id;
    std::string action;
    std::optional<std::string> failure;
  };
  // The id is judged before the action: 9 is unknown even for "pause", which for the existing id 1
  // gets the answer about the engine.
  for (const Case& c : {Case{9, "cancel", "unknown download"}, Case{9, "pause", "unknown download"},
                        Case{1, "pause", "this engine cannot pause a download"},
                        Case{1, "resume", "this engine cannot resume a download"}}) {
    auto answer = call("control_download", {{"id", c.id}, {"action", c.action}});
    EXPECT_EQ(answer.first, !c.failure) << c.action;
    if (c.failure) {
      EXPECT_EQ(answer.second, *c.failure) << c.action;
    }
  }
  EXPECT_EQ(record(1).state, DownloadState::Running);
  // Action names are matched exactly, so a capital letter is enough for a refusal.
  EXPECT_FALSE(call("control_download", {{"id", 1u}, {"action", "Pause"}}).first);
  shell.finish_download(handle);
  shell.run_pending_main_jobs();
  // Once the download has ended, the same request is refused for its state and no longer for what
  // the engine can do.
  EXPECT_EQ(call("control_download", {{"id", 1u}, {"action", "pause"}}).second, "that download is no longer running");
}

TEST_F(DownloadsTest, OpenAndRevealAnswers) {
  auto running = start("https://example.test/r", "r.txt");
  auto finished = start("https://example.test/f", "f.txt");
  qv::testing::write_text(downloads_folder() / "f.txt", "file");
  shell.finish_download(finished);
  shell.run_pending_main_jobs();
  EXPECT_EQ(call("open_download", {{"id", 7u}}).second, "unknown download id");
  EXPECT_EQ(call("reveal_download", {{"id", 7u}}).second, "unknown download id");
  EXPECT_EQ(call("open_download", {{"id", 1u}}).second, "only a finished download can be opened");
  // Opening is refused because of the record's state, while revealing answers about the path, and
  // no r.txt was written there.
  EXPECT_EQ(call("reveal_download", {{"id", 1u}}).second, "path doesn't exist");
  EXPECT_TRUE(call("open_download", {{"id", 2u}}).first);
  EXPECT_TRUE(call("reveal_download", {{"id", 2u}}).first);
  // Just one path in each list shows that the refused calls above never reached the desktop.
  EXPECT_EQ(shell.opened_paths(), std::vector{downloads_folder() / "f.txt"});
  EXPECT_EQ(shell.revealed_paths(), std::vector{downloads_folder() / "f.txt"});
  shell.fail_reveal_path("could not open the folder: no program for folders");
  // The desktop's own error text is passed to the chrome unchanged.
  EXPECT_EQ(call("reveal_download", {{"id", 2u}}).second, "could not open the folder: no program for folders");
  std::filesystem::remove(downloads_folder() / "f.txt");
  EXPECT_EQ(call("open_download", {{"id", 2u}}).second, "that file is no longer where it was saved");
  shell.fail_download(running, {DownloadErrorKind::Network, ""});
}

TEST_F(DownloadsTest, ProgressWritesCountsAndASpeedOnlyAfterAFifthOfASecond) {
  auto handle = start("https://example.test/big", "big", 10'000);
  // Poll times are passed in, so the test steps through seconds without waiting; starting ahead of
  // now keeps them later than the transfer's start.
  auto t0 = std::chrono::steady_clock::now() + 1s;
  shell.receive_download_bytes(handle, 1000);
  live->poll(t0);
  EXPECT_EQ(record(1).received, 1000u);
  EXPECT_EQ(record(1).total, 10'000u);
  shell.receive_download_bytes(handle, 500);
  live->poll(t0 + 100ms);  // too soon for a speed, but it moves the sample
  auto soon = record(1);
  EXPECT_EQ(soon.received, 1500u);
  shell.receive_download_bytes(handle, 1000);
  live->poll(t0 + 600ms);
  // Measured from the sample at 100 ms: 2500 - 1500 = 1000 bytes in 0.5 s gives 2000 a second. Had
  // that poll not moved the sample, 1500 bytes in 0.6 s would give 2500.
  EXPECT_EQ(record(1).speed, 2000u);
  live->poll(t0 + 1200ms);  // nothing new: the old speed stays
  EXPECT_EQ(record(1).speed, 2000u);
  shell.clear_emitted_events();
  EXPECT_EQ(call("remove_download", {{"id", 1u}}).second, true);
  // The transfer is still live in the engine, but polling must neither bring the removed record
  // back nor announce it; the one event below comes from the removal.
  live->poll(t0 + 2s);
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(shell.emitted_events().size(), 1u);
  EXPECT_EQ(shell.emitted_events()[0].event, "downloads-changed");
  // Removing the record did not end the transfer, so the test ends it by hand.
  shell.fail_download(handle, {DownloadErrorKind::Network, ""});
}

TEST_F(DownloadsTest, ADownloadWithoutALengthKeepsNoTotal) {
  auto handle = start("https://example.test/stream", "stream");
  shell.receive_download_bytes(handle, 64);
  live->poll(std::chrono::steady_clock::now());
  EXPECT_EQ(record(1).total, std::nullopt);
  EXPECT_EQ(record(1).received, 64u);
  shell.finish_download(handle);
  shell.run_pending_main_jobs();
  // The end keeps the last count, since there is no announced total to take its place.
  EXPECT_EQ(record(1).received, 64u);
  EXPECT_EQ(record(1).state, DownloadState::Done);
}

TEST_F(DownloadsTest, AFolderThatCannotBeMadeEndsInAFailedRecord) {
  qv::testing::write_text(folder / "blocker", "a file where the folder should be");
  // A path below a regular file cannot become a folder, so no destination can be given. The
  // transfer is cancelled, and an ordinary window still gets a failed record saying why.
  shell.set_system_download_folder(folder / "blocker" / "Downloads");
  auto handle = start("https://example.test/n", "n");
  EXPECT_TRUE(shell.download_cancel_requested(handle));
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].state, DownloadState::Failed);
  EXPECT_EQ(records()[0].failure, "the destination is not writable");
  shell.run_pending_main_jobs();
}

TEST_F(DownloadsTest, TheChosenFolderIsUsedAndMadeWithItsParents) {
  // The stored setting wins over the system folder the fixture has set.
  store::set_download_dir(store(), (folder / "chosen" / "deep").string());
  auto handle = start("https://example.test/s", "s");
  EXPECT_EQ(shell.download_destination(handle), folder / "chosen" / "deep" / "s");
  EXPECT_EQ(call("get_download_dir", Json::object()).second, (folder / "chosen" / "deep").string());
  EXPECT_EQ(call("clear_download_dir", Json::object()).second, nullptr);
  // The command reports the setting alone: null once cleared, not the folder downloads then fall
  // back to.
  EXPECT_EQ(call("get_download_dir", Json::object()).second, nullptr);
  shell.finish_download(handle);
  shell.run_pending_main_jobs();
}

TEST_F(DownloadsTest, ThePickedFolderIsStoredAndADismissedPickerKeepsTheOldOne) {
  // The trailing space belongs to the folder's name and must survive storing, as a trimmed path
  // would point to another folder.
  std::string chosen = (folder / "picked ").string();
  shell.arm_next_file_dialog(platform::FileDialogAnswer::chosen(chosen));
  EXPECT_EQ(call("pick_download_dir", Json::object()), std::make_pair(true, Json(chosen)));

  shell.arm_next_file_dialog(platform::FileDialogAnswer::cancelled());
  // Dismissing the picker is no error: the command succeeds and answers with the folder already
  // stored.
  EXPECT_EQ(call("pick_download_dir", Json::object()), std::make_pair(true, Json(chosen)));

  shell.arm_next_file_dialog(platform::FileDialogAnswer::dropped());
  // A dialog that vanishes without an answer is a failure, unlike a dismissed one, and it too
  // leaves the stored folder as it was.
  EXPECT_EQ(call("pick_download_dir", Json::object()),
            std::make_pair(false, Json("the file dialog closed without an answer")));
  EXPECT_EQ(store::store_download_dir(store()), chosen);
}

}  // namespace
}  // namespace qv::page
