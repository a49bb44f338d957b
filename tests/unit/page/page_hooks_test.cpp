// Engine events of a tab's content web view, raised by the sim view in the engine's order, and what
// the page hooks make of them: the tab record, "tabs-changed", the history.
#include "page/page_hooks.h"

#include <gtest/gtest.h>

#include "browser/navigation.h"
#include "browser/session.h"
#include "browser/tab_commands.h"
#include "browser/tab_marks.h"
#include "browser/tabs_fixture.h"
#include "browser/windows.h"
#include "mirravel_id/sign_in_settings.h"
#include "page/find_script.h"
#include "page/page_scripts.h"
#include "store/history.h"

namespace qv::page {
namespace {

using browser::BrowserTab;
using browser::FailedTarget;
using browser::LoadFailure;
using browser::TabTarget;
using browser::WebTarget;

// Drives tabs through the sim content view and reads back the tab record, the emitted events and
// the history. The helpers return copies, so a test has to call them again after raising another
// event.
class PageHooksTest : public browser::testing::TabsTest {
 protected:
  // A tab whose first page has loaded in the engine, with that page's title.
  BrowserTab loaded(const std::string& url, const std::string& title, const std::string& window = "main") {
    // open() leaves the navigation under way, so it is completed here and settle() runs the queued
    // work. The events are cleared last, which lets tests count from zero, and the tab is read
    // again because `opened` dates from before the load.
    BrowserTab opened = open(url, window);
    view(opened).complete_navigation(title);
    shell.settle();
    shell.clear_emitted_events();
    return tab(opened.id, window);
  }

  // The shell finds views by the tab's label, not its id. The check is an EXPECT because gtest's
  // ASSERT macros cannot be used in a function that returns a value.
  platform::sim::SimContentView& view(const BrowserTab& tab) {
    auto* found = shell.sim_content_view(tab.label);
    EXPECT_NE(found, nullptr) << tab.label;
    return *found;
  }

  // Returns a copy of the entries in file order, oldest visit first.
  std::vector<store::HistoryEntry> history() {
    return store().history.with([](store::HistoryFile& file) { return file.entries; });
  }

  // The snapshots of one tab that "tabs-changed" sent to `window`, in order.
  std::vector<Json> sent_snapshots(const std::string& tab_id, const std::string& window = "main") {
    // The payload of "tabs-changed" is a list of tab snapshots, so other tabs of the same window
    // are filtered out by id. Events for other windows are skipped, since each window gets its
    // own.
    std::vector<Json> snapshots;
    for (const auto& event : shell.emitted_events()) {
      if (event.event != "tabs-changed" || event.target != window) continue;
      for (const auto& view : event.payload) {
        if (view.value("id", "") == tab_id) snapshots.push_back(view);
      }
    }
    return snapshots;
  }
};

TEST_F(PageHooksTest, NavigationOfThePageShowsTheNewAddressWhileLoadingThenRecordsTheVisit) {
  BrowserTab page = loaded("https://a.example/", "A");
  EXPECT_FALSE(page.loading);
  EXPECT_EQ(page.title, "A");

  // One simulated load raises the whole run of engine events, from the address change to the
  // finish. The checks below read the outcome without settle(), so these hooks must do their work
  // before the call returns.
  view(page).simulate_load("https://b.example/next", "B");

  // The load start already carries the new address: the engine shows it before the load starts.
  auto snapshots = sent_snapshots(page.id);
  ASSERT_FALSE(snapshots.empty());
  // The flag keeps the loop from passing for nothing: without it, a run that never sent a loading
  // snapshot would satisfy the address check by never reaching it.
  bool loading_seen = false;
  for (const auto& snapshot : snapshots) {
    if (snapshot["loading"] == true) {
      loading_seen = true;
      EXPECT_EQ(snapshot["url"], "https://b.example/next");
    }
  }
  EXPECT_TRUE(loading_seen);
  BrowserTab now = tab(page.id);
  EXPECT_FALSE(now.loading);
  EXPECT_EQ(now.url, "https://b.example/next");
  EXPECT_EQ(now.target, TabTarget{WebTarget{"https://b.example/next"}});
  EXPECT_EQ(now.title, "B");
  auto entries = history();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].url, "https://a.example/");
  EXPECT_EQ(entries[0].title, "A");
  EXPECT_EQ(entries[1].url, "https://b.example/next");
  EXPECT_EQ(entries[1].title, "B");
  // The history stores the tab's label in `tab_id`, not the id used by the tab commands. The
  // predecessor links this visit to the one before it in the same tab.
  EXPECT_EQ(entries[1].tab_id, page.label);
  EXPECT_EQ(entries[1].predecessor_id, entries[0].visit_id);

  // A page without a title of its own gets none in the history, not the previous page's.
  view(page).simulate_load("https://c.example/");
  entries = history();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].title, "");
}

// The tab's title is "Home" before and after, so a hook that wrote to the history only when the
// tab's title changed would leave the second visit without a title.
TEST_F(PageHooksTest, NextPageWithTheSameTitleStillNamesItsVisit) {
  BrowserTab page = loaded("https://a.example/", "Home");
  view(page).simulate_load("https://b.example/", "Home");
  auto entries = history();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].url, "https://b.example/");
  EXPECT_EQ(entries[1].title, "Home");
}

// The engine reports a new address without starting a load. The tab takes the address, but the
// single history entry is still the one made by loaded().
TEST_F(PageHooksTest, AddressChangeInsideTheDocumentFollowsTheEngineWithoutAVisit) {
  BrowserTab page = loaded("https://a.example/", "A");
  view(page).simulate_address_change("https://a.example/#part");
  EXPECT_EQ(tab(page.id).url, "https://a.example/#part");
  EXPECT_FALSE(tab(page.id).loading);
  EXPECT_EQ(history().size(), 1u);
}

// A title counts only if it has some non-blank text and differs from the current one. A blank one
// must not wipe the title, because the engine clears its own at each load start.
TEST_F(PageHooksTest, TitleChanges) {
  struct Case {
    std::string name;
    std::string title;
    std::string expected_title;
    bool emits;
  };
  const Case cases[] = {
      {"new title, kept untrimmed", " Second ", " Second ", true},
      {"same title", "First", "First", false},
      {"blank title", " \t ", "First", false},
      {"empty title (the engine clears it when a load starts)", "", "First", false},
      {"a title longer than a tab keeps, cut by characters",
       "\u00e9" + std::string(browser::kMaxTabTitleChars + 500, 'x'),
       "\u00e9" + std::string(browser::kMaxTabTitleChars - 1, 'x'), true},
  };
  // The loop variable has to be a reference: `&c - cases` gives the index (0 to 4) and with it a
  // separate address per case. That makes history().back() the visit of the case being checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserTab page = loaded("https://a.example/" + std::to_string(&c - cases), "First");
    view(page).simulate_title(c.title);
    // In the last case the title is "é" plus the limit and 500 more. Exactly kMaxTabTitleChars
    // characters stay: "é" and one less than the limit in "x". As "é" takes two bytes in UTF-8, a
    // cut by bytes would keep one "x" fewer.
    EXPECT_EQ(tab(page.id).title, c.expected_title);
    EXPECT_EQ(tabs_changed_count(), c.emits ? 1u : 0u);
    EXPECT_EQ(history().back().title, c.expected_title);
    shell.clear_emitted_events();
  }
}

TEST_F(PageHooksTest, TitleUpdatesTheNewestVisitOfTheAddressOnly) {
  BrowserTab first = loaded("https://a.example/", "Old");
  loaded("https://b.example/", "B");
  // The visits are now a (Old), b, a (no title), and c follows as the fourth. "New" must land on
  // index 2, which is neither the first visit of the address nor the newest visit overall.
  view(first).simulate_load("https://a.example/", "");  // a second visit of the same address, in order
  loaded("https://c.example/", "C");
  view(first).simulate_title("New");

  auto entries = history();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].title, "Old");
  EXPECT_EQ(entries[2].url, "https://a.example/");
  EXPECT_EQ(entries[2].title, "New");
}

// The find marks' look must be in every document before its first layout, in private windows too;
// a view built without it shows matches with no mark at all.
TEST_F(PageHooksTest, EveryTabsViewIsBuiltWithTheFindScriptAndItsMarksStyle) {
  // The result holds the new window's label, read with `*window` once ok() has been asserted.
  auto window = browser::create_private_window(window_parts());
  ASSERT_TRUE(window.ok()) << window.error();
  for (const std::string& window_label : {std::string("main"), *window}) {
    const auto& config = view(open("https://a.example/", window_label)).config();
    // Compares the whole list, so an additional style sheet fails the test just as a missing one
    // does.
    EXPECT_EQ(config.frame_style_sheets, std::vector<std::string>{std::string(kFindStyle)}) << window_label;
    EXPECT_EQ(config.page_scripts, page_scripts_for()) << window_label;
  }
}

// Both windows load the same address on purpose. If the private title reached the history by
// address, it would overwrite "Kept" on the normal tab's visit, and the last check would show it.
TEST_F(PageHooksTest, PrivateWindowKeepsTitlesAndLoadsOutOfTheHistory) {
  BrowserTab normal = loaded("https://a.example/", "Kept");
  auto window = browser::create_private_window(window_parts());
  ASSERT_TRUE(window.ok()) << window.error();
  BrowserTab hidden = loaded("https://a.example/", "Private title", *window);

  EXPECT_EQ(hidden.title, "Private title");
  view(hidden).simulate_load("https://secret.example/", "Secret");
  EXPECT_EQ(tab(hidden.id, *window).title, "Secret");
  // Only the history is held back: the private window's own chrome still gets its "tabs-changed"
  // events.
  EXPECT_GT(tabs_changed_count(*window), 0u);
  auto entries = history();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].tab_id, normal.label);
  EXPECT_EQ(entries[0].title, "Kept");
}

// The state value is followed through each place a page normally goes: the history, the session
// file and, after closing, the list of closed tabs. An ordinary page is loaded first for
// comparison.
TEST_F(PageHooksTest, TheSignInPageStaysOutOfHistoryClosedTabsAndTheSession) {
  // Its address carries the state that makes a sign-in callback acceptable.
  const std::string login = mirravel_id::sign_in_settings_from_environment().identity_address +
                            "/auth/connect/login?client_id=com.brimcastle.quorvane&state=S3cr3tState";
  loaded("https://a.example/", "A");
  BrowserTab sign_in = loaded(login, "Sign in");
  browser::save_session(state);
  const std::string session = saved_text(session_file());
  // Shows that the session was really written with the ordinary page in it; without this, an empty
  // file would pass the next check.
  EXPECT_NE(session.find("https://a.example/"), std::string::npos) << session;
  EXPECT_EQ(session.find("S3cr3tState"), std::string::npos) << session;
  auto entries = history();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].url, "https://a.example/");

  ASSERT_TRUE(browser::close_tabs(parts(), sign_in.id).ok());
  // Lets the work queued by the close run before the files are read.
  shell.settle();
  const auto closed = data_folder() / "closed.json";
  // The closed-tabs file may not exist at all if nothing was put in it; that counts as an empty
  // text here, and both outcomes are accepted.
  EXPECT_EQ((saved(closed) ? saved_text(closed) : "").find("S3cr3tState"), std::string::npos);
  EXPECT_EQ(saved_text(session_file()).find("S3cr3tState"), std::string::npos);
}

// Each case has a tab of its own that starts without an icon. A report is stored as it came,
// untrimmed, provided it has some non-blank text, and an event goes out only when the stored value
// changes.
TEST_F(PageHooksTest, FaviconReports) {
  struct Case {
    std::string name;
    std::optional<std::string> reported;
    std::optional<std::string> expected;
    bool emits;
  };
  const Case cases[] = {
      {"an address", "https://a.example/favicon.ico", "https://a.example/favicon.ico", true},
      {"any other non-blank text, untrimmed", " icon ", " icon ", true},
      {"blank text", "   ", std::nullopt, false},
      {"no icon", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserTab page = loaded("https://a.example/" + std::to_string(&c - cases), "A");
    view(page).simulate_favicon(c.reported);
    EXPECT_EQ(tab(page.id).favicon, c.expected);
    EXPECT_EQ(tabs_changed_count(), c.emits ? 1u : 0u);
    if (c.emits) {
      shell.clear_emitted_events();
      view(page).simulate_favicon(c.reported);  // the same again changes nothing
      EXPECT_EQ(tabs_changed_count(), 0u);
    }
    shell.clear_emitted_events();
  }
}

TEST_F(PageHooksTest, NextLoadClearsTheFaviconOfThePreviousPage) {
  BrowserTab page = loaded("https://a.example/", "A");
  view(page).simulate_favicon("https://a.example/favicon.ico");
  view(page).simulate_load("https://b.example/", "B");
  // The icon goes with the page that reported it. If it stayed, a page that never reports one
  // would be shown with the icon of the page before.
  EXPECT_EQ(tab(page.id).favicon, std::nullopt);
  view(page).simulate_favicon("https://b.example/icon.png");
  EXPECT_EQ(tab(page.id).favicon, "https://b.example/icon.png");
}

// `audio` and `muted` are independent: the first follows what the engine reports, the second what
// the user asked for, and neither may change the other.
TEST_F(PageHooksTest, AudioFollowsTheEngineAlsoWhileMuted) {
  BrowserTab page = loaded("https://a.example/", "A");
  view(page).simulate_audio(true);
  EXPECT_TRUE(tab(page.id).audio);
  EXPECT_EQ(tabs_changed_count(), 1u);
  view(page).simulate_audio(true);
  // Still one event: a repeated report of the same state is not passed on.
  EXPECT_EQ(tabs_changed_count(), 1u);

  // Muting silences the view; the page goes on playing, and the tab says so.
  ASSERT_TRUE(browser::apply_tab_muted(parts(), page.id, true).ok());
  shell.settle();
  // Checks both sides of the command, the setting on the engine's view and the tab's record. The
  // events it caused are then cleared so that the end of playback can be counted alone.
  EXPECT_TRUE(view(page).config().muted);
  EXPECT_TRUE(tab(page.id).muted);
  EXPECT_TRUE(tab(page.id).audio);

  shell.clear_emitted_events();
  view(page).simulate_audio(false);
  EXPECT_FALSE(tab(page.id).audio);
  EXPECT_TRUE(tab(page.id).muted);
  EXPECT_EQ(tabs_changed_count(), 1u);
}

TEST_F(PageHooksTest, FailedLoadShowsTheFailedPageWithItsReason) {
  struct Case {
    std::string name;
    platform::LoadError error;
    LoadFailure reason;
  };
  // Each error is given as domain, code, message and whether the load was cancelled. Together the
  // rows cover three different reasons.
  const Case cases[] = {
      {"name not resolved", {"g-resolver-error-quark", 0, "Name or service not known", false}, LoadFailure::NotFound},
      {"connection refused", {"g-io-error-quark", 39, "Connection refused", false}, LoadFailure::Offline},
      {"untrusted certificate", {"tls-certificate", 2, "not trusted", false}, LoadFailure::Insecure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserTab page = loaded("https://a.example/" + std::to_string(&c - cases), "A");
    view(page).simulate_load_failure("https://gone.example/", c.error);
    // The failed page is shown from a queued task, not inside the engine's event, so the record
    // has its final target only after settle().
    shell.settle();
    BrowserTab now = tab(page.id);
    ASSERT_TRUE(std::holds_alternative<FailedTarget>(now.target));
    EXPECT_EQ(std::get<FailedTarget>(now.target).reason, c.reason);
    // The engine has moved its own address back to the page before; the tab keeps the one that failed.
    EXPECT_EQ(std::get<FailedTarget>(now.target).url, "https://gone.example/");
    EXPECT_EQ(now.url, "https://gone.example/");
    EXPECT_FALSE(now.loading);
    EXPECT_GT(tabs_changed_count(), 0u);
    shell.clear_emitted_events();
  }
}

TEST_F(PageHooksTest, TryingAgainAfterAFailureAsksForTheAddressThatFailed) {
  BrowserTab page = loaded("https://a.example/", "A");
  const std::string refused = "http://127.0.0.1:9/";
  // Here the browser itself asks for the address, and the pending navigation is then made to fail;
  // the tests around it let the page start the load.
  ASSERT_TRUE(browser::navigate_tab_to(parts(), page.id, refused).ok());
  view(page).fail_navigation({"g-io-error-quark", 39, "Connection refused", false});
  shell.settle();

  auto snapshots = sent_snapshots(page.id);
  ASSERT_FALSE(snapshots.empty());
  // The last snapshot counts, because it is what the window's chrome is left showing after the
  // failure.
  EXPECT_EQ(snapshots.back()["url"], refused);
  ASSERT_TRUE(browser::reload_tab(parts(), page.id).ok());
  // The view is looked up again after the reload, so the check holds whether the tab kept its view
  // or got another. It must ask for the refused address, not for the page that loaded before it.
  auto* again = shell.sim_content_view(page.label);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->config().url, refused);
}

// Each navigation writes a [NAV] and a [LOAD] line. The failed one must name its own target,
// although the engine has gone back to the page before. Capturing starts after loaded(), which
// keeps that load's lines out of the comparison.
TEST_F(PageHooksTest, LoadLinesNameTheAddressOfTheNavigationItself) {
  BrowserTab page = loaded("https://a.example/", "A");
  ::testing::internal::CaptureStderr();
  view(page).simulate_load("about:blank");
  view(page).simulate_load_failure("https://down.example/", {"g-io-error-quark", 39, "Connection refused", false});
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "[NAV] allow about:blank\n[LOAD] about:blank\n"
            "[NAV] allow https://down.example/\n[LOAD] https://down.example/\n");
}

// For the normal tab the user name, password, query and fragment are dropped, leaving scheme, host
// and path. The private tab's load writes no line at all, so the exact comparison holds just one
// pair.
TEST_F(PageHooksTest, LoadLinesKeepQueriesAndPrivateWindowsOutOfTheLog) {
  BrowserTab page = loaded("https://a.example/", "A");
  auto window = browser::create_private_window(window_parts());
  ASSERT_TRUE(window.ok()) << window.error();
  BrowserTab hidden = loaded("https://b.example/", "B", *window);
  ::testing::internal::CaptureStderr();
  view(page).simulate_load("https://me:pw@a.example/login?state=S3cr3t#done");
  view(hidden).simulate_load("https://private.example/diary?day=today");
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[NAV] allow https://a.example/login\n[LOAD] https://a.example/login\n");
}

TEST_F(PageHooksTest, CancelledOrUnclassifiedFailureLeavesTheTabAsItIs) {
  // Only the first error is marked as cancelled. The third shares its domain with the refused
  // connection of the failed-page test and still gives no failed page, so the domain alone does
  // not decide.
  const platform::LoadError errors[] = {
      {"WebKitNetworkError", 302, "Load request cancelled", true},
      {"WebKitPolicyError", 102, "Frame load interrupted", false},
      {"g-io-error-quark", 19, "Operation was cancelled", false},
  };
  for (const auto& error : errors) {
    SCOPED_TRACE(error.message);
    BrowserTab page = loaded("https://a.example/" + std::to_string(&error - errors), "A");
    view(page).simulate_load_failure("https://b.example/", error);
    shell.settle();
    BrowserTab now = tab(page.id);
    // The target and address are those of the page that was there before the attempt, and not of
    // the load that was broken off.
    EXPECT_EQ(now.target, TabTarget{WebTarget{page.url}});
    EXPECT_EQ(now.url, page.url);
    EXPECT_FALSE(now.loading);
  }
}

TEST_F(PageHooksTest, StoppingALoadEndsItWithoutAFailedPage) {
  // open() is used instead of loaded() because a load has to be under way for stop() to have
  // something to end.
  BrowserTab page = open("https://a.example/");
  EXPECT_TRUE(tab(page.id).loading);
  view(page).stop();
  shell.settle();
  BrowserTab now = tab(page.id);
  EXPECT_EQ(now.target, TabTarget{WebTarget{"https://a.example/"}});
  EXPECT_FALSE(view(page).is_loading());
}

// A crash has no load error to classify; it gets its own reason. The tab keeps the address of the
// page that was showing, so a later reload knows where to go.
TEST_F(PageHooksTest, CrashedWebProcessShowsTheCrashedPage) {
  BrowserTab page = loaded("https://a.example/", "A");
  view(page).simulate_crash();
  shell.settle();
  EXPECT_EQ(tab(page.id).target, (TabTarget{FailedTarget{"https://a.example/", LoadFailure::Crashed}}));
  EXPECT_EQ(tab(page.id).url, "https://a.example/");
  EXPECT_GT(tabs_changed_count(), 0u);
}

// Covers two ways for an event to come too late: its task was queued before the window closed, or
// the hook itself is called afterwards. In both the tab's record is gone, and the hook has to
// notice that.
TEST_F(PageHooksTest, EventsForATabWhoseWindowHasClosedAreDropped) {
  auto window = browser::create_window(window_parts());
  ASSERT_TRUE(window.ok()) << window.error();
  BrowserTab page = loaded("https://a.example/", "A", *window);
  // Taken before the events are raised, so the count includes the page's own visit and must not
  // grow from here.
  std::size_t visits = history().size();

  // The engine reported a crash and a failure; the window closes before their tasks run.
  view(page).simulate_crash();
  view(page).simulate_load_failure("https://gone.example/", {"g-resolver-error-quark", 0, "not known", false});
  shell.sim_window(*window)->close();
  EXPECT_EQ(shell.sim_content_view(page.label), nullptr);
  shell.settle();

  // Events still on their way for the view, as the engine may deliver them after the close.
  auto& hooks = static_cast<PageHooks&>(shell.state<browser::TabPageHooks>());
  // Closing the window may emit events of its own; they are dropped here so that the later check
  // for none speaks only of the hook calls.
  shell.clear_emitted_events();
  // The hooks are called directly by label, since the view that would raise these events no longer
  // exists. The calls follow a full page load and then add a failure and a crash.
  hooks.on_address_changed(page.label, "https://b.example/");
  hooks.on_load_started(page.label, "https://b.example/");
  hooks.on_load_committed(page.label, "https://b.example/");
  hooks.on_title_changed(page.label, "B");
  hooks.on_favicon_changed(page.label, "https://b.example/favicon.ico");
  hooks.on_audio_changed(page.label, true);
  hooks.on_load_finished(page.label, "https://b.example/");
  hooks.on_load_failed(page.label, "https://b.example/", {"g-resolver-error-quark", 0, "not known", false});
  hooks.on_web_process_crashed(page.label);
  // Runs whatever the failure and the crash may have queued, since a task that acted on the closed
  // tab would show itself only now.
  shell.settle();

  EXPECT_TRUE(shell.emitted_events().empty());
  EXPECT_EQ(history().size(), visits);
  // Looks in the state itself: a late event must not bring the record of the closed window back.
  bool record_left = state.windows.with([&](std::vector<browser::BrowserWindow>& windows) {
    for (const auto& record : windows) {
      if (record.label == *window) return true;
    }
    return false;
  });
  EXPECT_FALSE(record_left);
}

}  // namespace
}  // namespace qv::page
