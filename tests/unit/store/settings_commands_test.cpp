#include "store/settings_commands.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "platform/sim/sim_shell.h"
#include "store/profile_folder.h"
#include "store/settings.h"
#include "support/listening_chrome.h"
#include "support/quiet_listener.h"

namespace qv::store {
namespace {

using platform::sim::SimShell;

class SettingsCommands : public store_testing::ProfileFolderTest {
 protected:
  void SetUp() override {
    ProfileFolderTest::SetUp();
    store_ = load_store(folder());
    open_windows();
  }
  virtual void open_windows() { qv::testing::open_listening_chrome(shell_); }
  Store& store() { return *store_; }
  void settle() const override { store_->flush_saves(); }
  SimShell& shell() { return shell_; }
  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& event : shell_.emitted_events()) names.push_back(event.target + " " + event.event);
    return names;
  }
  Json file() const { return *parse_json_strict(read("settings.json")); }

 private:
  SimShell shell_;
  std::shared_ptr<Store> store_;
};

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
    Result<Json> (*command)(platform::Shell&, Store&, std::string_view);
    const char* word;
    const char* message;
  };
  const Case cases[] = {
      {set_search_engine, "Google", "unknown search engine `Google`"},
      {set_search_engine, " bing", "unknown search engine ` bing`"},
      {set_startup, "new_tab", "unknown startup behaviour `new_tab`"},
      {set_chrome_behaviour, "AutoHide", "unknown chrome behaviour `AutoHide`"},
  };
  const std::string before = read("settings.json");
  set_now(1'800'000'000'000);
  for (const auto& c : cases) {
    auto answer = c.command(shell(), store(), c.word);
    ASSERT_FALSE(answer.ok()) << c.word;
    EXPECT_EQ(answer.error(), c.message);
  }
  EXPECT_EQ(read("settings.json"), before);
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
  const std::vector<Case> cases = {
      {"engine", [&] { return set_search_engine(shell(), store(), "brave"); }, "searchEngine", "brave", "search_engine",
       "brave"},
      {"startup", [&] { return set_startup(shell(), store(), "newTab"); }, "startup", "newTab", "startup", "newTab"},
      {"chrome", [&] { return set_chrome_behaviour(shell(), store(), "autoHide"); }, "chromeBehaviour", "autoHide",
       "chrome_behaviour", "autoHide"},
      {"homepage", [&] { return set_homepage(shell(), store(), " https://a.example/ "); }, "homepage",
       " https://a.example/ ", "homepage", " https://a.example/ "},
      {"blank homepage", [&] { return set_homepage(shell(), store(), "   "); }, "homepage", nullptr, "homepage",
       nullptr},
      {"no-break-space homepage", [&] { return set_homepage(shell(), store(), "\xC2\xA0"); }, "homepage", nullptr,
       "homepage", nullptr},
      {"missing homepage", [&] { return set_homepage(shell(), store(), std::nullopt); }, "homepage", nullptr,
       "homepage", nullptr},
      {"zoom below", [&] { return set_default_zoom(shell(), store(), 0.1); }, "defaultZoom", 0.25, "default_zoom",
       0.25},
      {"zoom above", [&] { return set_default_zoom(shell(), store(), 7); }, "defaultZoom", 5.0, "default_zoom", 5.0},
      {"zoom inside", [&] { return set_default_zoom(shell(), store(), 1.1); }, "defaultZoom", 1.1, "default_zoom", 1.1},
      {"zoom not finite", [&] { return set_default_zoom(shell(), store(), std::numeric_limits<double>::quiet_NaN()); },
       "defaultZoom", 1.0, "default_zoom", 1.0},
      {"recents", [&] { return set_new_tab_recents(shell(), store(), false); }, "newTabRecents", false,
       "new_tab_recents", false},
      {"bar", [&] { return set_show_bookmarks_bar(shell(), store(), true); }, "showBookmarksBar", true,
       "show_bookmarks_bar", true},
      {"memory", [&] { return set_memory_saver(shell(), store(), true); }, "memorySaver", true, "memory_saver", true},
      {"energy", [&] { return set_energy_saver(shell(), store(), true); }, "energySaver", true, "energy_saver", true},
      {"autofill", [&] { return set_autofill(shell(), store(), false); }, "autofill", false, "autofill", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell().clear_emitted_events();
    auto view = c.call();
    ASSERT_TRUE(view.ok());
    EXPECT_EQ((*view)[c.view_key], c.view_value);
    EXPECT_EQ(file()[c.file_key], c.file_value);
    EXPECT_EQ(event_names(), std::vector<std::string>{"* settings-changed"});
  }
}

TEST_F(SettingsCommands, SettingTheSameValueStillWritesAndEmits) {
  ASSERT_TRUE(set_search_engine(shell(), store(), "google").ok());
  settle();
  std::filesystem::remove(folder() / "settings.json");
  shell().clear_emitted_events();
  ASSERT_TRUE(set_search_engine(shell(), store(), "google").ok());
  EXPECT_TRUE(exists("settings.json"));
  EXPECT_EQ(event_names(), std::vector<std::string>{"* settings-changed"});
}

TEST_F(SettingsCommands, OverlappingSavesLeaveTheNewestSettingsOnDisk) {
  // Saves copy under the lock and write after releasing it; an older copy must never land last.
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        change_settings(store(), [&](SettingsFile& s) { s.homepage = std::to_string(t) + "-" + std::to_string(i); });
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(file()["homepage"], Json(*store_homepage(store())));
  EXPECT_FALSE(exists("settings.json.tmp"));
}

class FirstRun : public SettingsCommands {
 protected:
  void open_windows() override {
    qv::testing::open_listening_chrome(shell(), {.label = "main", .visible = false});
    qv::testing::open_listening_chrome(shell(), {.label = "setup", .visible = true, .resizable = false});
  }
};

TEST_F(FirstRun, CompletingShowsMainClosesSetupAndRecordsIt) {
  EXPECT_EQ(*bui_complete(store()), Json(false));
  auto* setup = shell().sim_window("setup");
  auto answer = complete_bui(shell(), store(), "setup");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_TRUE(answer->is_null());
  EXPECT_EQ(*bui_complete(store()), Json(true));
  EXPECT_EQ(file()["bui_complete"], true);
  EXPECT_TRUE(setup->closed());
  shell().run_pending_main_jobs();  // the window manager shows main
  EXPECT_TRUE(shell().sim_window("main")->is_visible());
  EXPECT_TRUE(shell().sim_window("main")->is_focused());
  EXPECT_EQ(event_names(), std::vector<std::string>{"* bui-completed"});
}

TEST_F(FirstRun, SetupCloseHandlingRunsAfterCompletionAndEmitsAgain) {
  shell().sim_window("setup")->add_event_listener([&](const platform::WindowEvent& event) {
    if (event.kind == platform::WindowEventKind::Destroyed) on_setup_window_destroyed(shell(), store());
  });
  ASSERT_TRUE(complete_bui(shell(), store(), "setup").ok());
  EXPECT_EQ(event_names(), (std::vector<std::string>{"* bui-completed", "* bui-completed"}));
  shell().run_pending_main_jobs();
  EXPECT_TRUE(shell().sim_window("main")->is_visible());
}

TEST_F(FirstRun, WithoutMainTheCallerStaysHiddenAndOpen) {
  shell().sim_window("main")->close();
  auto answer = complete_bui(shell(), store(), "setup");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "main window is unavailable");
  auto* setup = shell().sim_window("setup");
  ASSERT_NE(setup, nullptr);
  EXPECT_FALSE(setup->is_visible());
  EXPECT_TRUE(store_bui_complete(store()));
}

TEST_F(FirstRun, AFailedShowOfMainAnswersTheShellText) {
  shell().sim_window("main")->fail_next_show("the display went away");
  auto answer = complete_bui(shell(), store(), "setup");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "the display went away");
  EXPECT_FALSE(shell().sim_window("setup")->closed());
}

TEST_F(FirstRun, CalledFromMainNeverClosesMain) {
  ASSERT_TRUE(complete_bui(shell(), store(), "main").ok());
  shell().run_pending_main_jobs();
  auto* main = shell().sim_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->is_visible());
}

}  // namespace
}  // namespace qv::store
