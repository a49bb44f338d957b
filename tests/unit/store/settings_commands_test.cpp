/*
 * Tests the settings commands by calling their handlers directly against a real store in a
 * temporary profile folder. The fixture adds a browser state to the sim shell and builds one
 * command call on first use, which the tests then share. A setter is judged by the view it
 * answers, the JSON on disk and the events the shell sent. Reading the disk through the fixture
 * first flushes pending saves, so no test has to wait by itself.
 */
#include "store/settings_commands.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "app/command_call.h"
#include "app/handlers/handlers.h"
#include "browser/browser_state.h"
#include "store/settings.h"
#include "store/settings_fixture.h"
#include "support/command_calls.h"
#include "support/quiet_listener.h"

namespace qv::store {
namespace {

namespace handlers = app::handlers;

class SettingsCommands : public store_testing::SettingsTest {
 protected:
  // The base SetUp comes first because it creates the store and opens the windows. Tests must
  // reach call() only after this, since placed_parts looks up the states when the call is built.
  void SetUp() override {
    SettingsTest::SetUp();
    shell().manage(std::make_shared<browser::BrowserState>());
  }
  // The commands' bindings are called as the chrome of "main" would, with their arguments read.
  app::CommandCall& call() {
    // Built once and kept for the rest of the test, so a state managed after the first use is not
    // among its parts.
    if (!call_)
      call_.emplace(shell(), qv::testing::placed_parts(shell()), "settings", kNoArguments, no_payload_, "main");
    return *call_;
  }

 private:
  // Declared before call_, so it is destroyed after the call that was built from it.
  Json no_payload_ = Json::object();
  static constexpr std::span<const app::ArgumentRule> kNoArguments{};
  std::optional<app::CommandCall> call_;  // made once the states are placed
};

// The whole view is compared as text, so the order of members and the form of numbers count too:
// the zoom must appear as 1.0, not 1. A new setting or option has to be added here.
TEST_F(SettingsCommands, FreshProfileAnswersTheDefaultView) {
  auto view = get_browser_settings(store());
  ASSERT_TRUE(view.ok());
  EXPECT_EQ(
      to_compact_text(*view),
      R"({"searchEngine":"google","startup":"restore","chromeBehaviour":"always","homepage":null,)"
      R"("defaultZoom":1.0,"newTabRecents":true,"showBookmarksBar":false,"memorySaver":false,)"
      R"("energySaver":false,"autofill":true,"zoomMin":0.25,"zoomMax":5.0,)"
      R"("searchEngines":[{"value":"google","label":"Google"},{"value":"duckDuckGo","label":"DuckDuckGo"},)"
      R"({"value":"bing","label":"Bing"},{"value":"brave","label":"Brave"}],)"
      R"("startupOptions":[{"value":"restore","label":"Reopen previous tabs"},{"value":"newTab","label":"New Tab page"}],)"
      R"("chromeOptions":[{"value":"always","label":"Always visible"},{"value":"autoHide","label":"Hide until pointer reaches top"}]})");
}

TEST_F(SettingsCommands, RejectedWordsAnswerTheirMessageAndChangeNothing) {
  struct Case {
    Result<Json> (*command)(app::CommandCall&, std::string);
    const char* word;
    const char* message;
  };
  // Words must match exactly: "Google" fails where "google" is accepted, and " bing" fails because
  // the leading space is not trimmed. The message repeats the word as it was given.
  const Case cases[] = {
      {handlers::set_search_engine, "Google", "unknown search engine `Google`"},
      {handlers::set_search_engine, " bing", "unknown search engine ` bing`"},
      {handlers::set_startup, "new_tab", "unknown startup behaviour `new_tab`"},
      {handlers::set_chrome_behaviour, "AutoHide", "unknown chrome behaviour `AutoHide`"},
  };
  // Reading a file that does not exist gives an empty string, so the comparison at the end works
  // whether or not the profile has been saved yet.
  const std::string before = read("settings.json");
  set_now(1'800'000'000'000);
  for (const auto& c : cases) {
    auto answer = c.command(call(), c.word);
    ASSERT_FALSE(answer.ok()) << c.word;
    EXPECT_EQ(answer.error(), c.message);
  }
  EXPECT_EQ(read("settings.json"), before);
  // Events are not cleared in this test, so it also needs SetUp to send none.
  EXPECT_TRUE(shell().emitted_events().empty());
}

TEST_F(SettingsCommands, EachSetterStoresWritesEmitsAndAnswersTheView) {
  struct Case {
    const char* name;
    std::function<Result<Json>()> call;
    const char* view_key;
    Json view_value;
    const char* file_key;
    Json file_value;
  };
  // The rows run in order on one store, so each starts from what the previous one left. The blank
  // homepage follows a real one, so null shows it was cleared. The NaN zoom follows 1.1, so 1.0
  // shows a reset, not a kept value. Finite zooms are clamped to the range 0.25 to 5.0: 0.1
  // becomes 0.25 and 7 becomes 5.0.
  const std::vector<Case> cases = {
      {"engine", [&] { return handlers::set_search_engine(call(), "brave"); }, "searchEngine", "brave", "search_engine",
       "brave"},
      {"startup", [&] { return handlers::set_startup(call(), "newTab"); }, "startup", "newTab", "startup", "newTab"},
      {"chrome", [&] { return handlers::set_chrome_behaviour(call(), "autoHide"); }, "chromeBehaviour", "autoHide",
       "chrome_behaviour", "autoHide"},
      {"homepage", [&] { return handlers::set_homepage(call(), " https://a.example/ "); }, "homepage",
       " https://a.example/ ", "homepage", " https://a.example/ "},
      {"blank homepage", [&] { return handlers::set_homepage(call(), "   "); }, "homepage", nullptr, "homepage",
       nullptr},
      {"no-break-space homepage", [&] { return handlers::set_homepage(call(), "\xC2\xA0"); }, "homepage", nullptr,
       "homepage", nullptr},
      {"missing homepage", [&] { return handlers::set_homepage(call(), std::nullopt); }, "homepage", nullptr,
       "homepage", nullptr},
      {"zoom below", [&] { return handlers::set_default_zoom(call(), 0.1); }, "defaultZoom", 0.25, "default_zoom",
       0.25},
      {"zoom above", [&] { return handlers::set_default_zoom(call(), 7); }, "defaultZoom", 5.0, "default_zoom", 5.0},
      {"zoom inside", [&] { return handlers::set_default_zoom(call(), 1.1); }, "defaultZoom", 1.1, "default_zoom", 1.1},
      {"zoom not finite", [&] { return handlers::set_default_zoom(call(), std::numeric_limits<double>::quiet_NaN()); },
       "defaultZoom", 1.0, "default_zoom", 1.0},
      {"recents", [&] { return handlers::set_new_tab_recents(call(), false); }, "newTabRecents", false,
       "new_tab_recents", false},
      {"bar", [&] { return handlers::set_show_bookmarks_bar(call(), true); }, "showBookmarksBar", true,
       "show_bookmarks_bar", true},
      {"memory", [&] { return handlers::set_memory_saver(call(), true); }, "memorySaver", true, "memory_saver", true},
      {"energy", [&] { return handlers::set_energy_saver(call(), true); }, "energySaver", true, "energy_saver", true},
      {"autofill", [&] { return handlers::set_autofill(call(), false); }, "autofill", false, "autofill", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, events from earlier rows would add to the list, which must hold exactly one.
    shell().clear_emitted_events();
    auto view = c.call();
    ASSERT_TRUE(view.ok());
    EXPECT_EQ((*view)[c.view_key], c.view_value);
    // file() settles the store before reading, so this sees the save the setter has just queued.
    EXPECT_EQ(file()[c.file_key], c.file_value);
    EXPECT_EQ(event_names(), std::vector<std::string>{"* settings-changed"});
  }
}

TEST_F(SettingsCommands, SettingTheSameValueStillWritesAndEmits) {
  ASSERT_TRUE(handlers::set_search_engine(call(), "google").ok());
  // The first save must reach the disk before the file is removed. Otherwise the writer thread
  // could create it afterwards, and the test would pass without a second save.
  settle();
  std::filesystem::remove(folder() / "settings.json");
  shell().clear_emitted_events();
  ASSERT_TRUE(handlers::set_search_engine(call(), "google").ok());
  EXPECT_TRUE(exists("settings.json"));
  EXPECT_EQ(event_names(), std::vector<std::string>{"* settings-changed"});
}

TEST_F(SettingsCommands, OverlappingSavesLeaveTheNewestSettingsOnDisk) {
  // Saves copy under the lock and write after releasing it; an older copy must never land last.
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // The thread takes its own copy of t, because the loop goes on changing the original while the
    // thread runs.
    writers.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        change_settings(store(), [&](SettingsFile& s) { s.homepage = std::to_string(t) + "-" + std::to_string(i); });
      }
    });
  }
  // Both the store and the file are compared only after the last change, so the threads must be
  // finished first.
  for (auto& writer : writers) writer.join();
  // Which thread ends last is not fixed, so the file is compared with the store's own value. That
  // value is one of "0-24" to "3-24", as each thread finishes with i at 24.
  EXPECT_EQ(file()["homepage"], Json(*store_homepage(store())));
  EXPECT_FALSE(exists("settings.json.tmp"));
}

}  // namespace
}  // namespace qv::store
