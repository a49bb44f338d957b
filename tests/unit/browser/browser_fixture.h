// A sim shell with the configured window "main" and a BrowserState whose "main" is registered with a
// fresh data folder, plus helpers that build tab records directly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/browser_state.h"
#include "browser/session.h"
#include "browser/windows.h"
#include "context/app_context.h"
#include "platform/sim/sim_shell.h"
#include "store/store.h"
#include "support/quiet_listener.h"
#include "support/temp_folder.h"

namespace qv::browser::testing {

inline BrowserTab web_tab(const std::string& id, const std::string& url, const std::string& title = "") {
  BrowserTab tab;
  tab.id = id;
  tab.label = id;
  tab.url = url;
  tab.title = title.empty() ? url : title;
  tab.target = WebTarget{url};
  tab.history = {tab.target};
  tab.active = false;
  return tab;
}

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.create_window(context::main_window_config()).ok());
    shell.run_pending_main_jobs();  // the window's chrome loads and listens
    shell.manage(state_owner);
    register_main_window(state, MainWindowFolders{data_folder(), folder / "cache-home"});
  }

  std::filesystem::path data_folder() const { return folder / "data"; }
  // What opening a window works on, as the app layer hands it in (no site permissions).
  WindowParts window_parts() { return WindowParts{shell, state}; }
  std::filesystem::path session_file() const { return data_folder() / "session.json"; }

  // Profile files are written on writer threads: waits until every save handed over is on disk.
  void settle() {
    flush_session_saves(state);
    if (auto* store = shell.try_state<store::Store>()) store->flush_saves();
  }
  // A profile file's text, or whether it exists, once the saves have settled.
  std::string saved_text(const std::filesystem::path& path) {
    settle();
    return qv::testing::read_text(path);
  }
  bool saved(const std::filesystem::path& path) {
    settle();
    return std::filesystem::exists(path);
  }

  // Puts `tabs` into the strip of `label` (the record is created when absent).
  void put_tabs(const std::string& label, std::vector<BrowserTab> tabs) {
    state.windows.with([&](std::vector<BrowserWindow>& windows) {
      auto& record = window_record(windows, label);
      for (auto& tab : tabs) record.tabs.push_back(std::move(tab));
    });
  }

  // Registers `label` as the manager would after opening it, without a native window.
  void register_window(const std::string& label, WindowKind kind) {
    state.window_manager.with([&](WindowManager& manager) {
      auto profile = manager.resolve_profile("default", std::nullopt, kind);
      ASSERT_TRUE(profile.ok()) << profile.error();
      manager.registered.push_back(
          RegisteredWindow{"default", *profile, label, std::nullopt, ++manager.window_counter, false, kind});
    });
  }

  // A content view for the tab `label` in the window `window_label`, as the tab code would make it.
  platform::sim::SimContentView& add_view(const std::string& label, const std::string& window_label = "main") {
    auto created =
        shell.create_content_view(platform::ContentViewConfig{.label = label, .window_label = window_label}, listener);
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
    return *shell.sim_content_view(label);
  }

  qv::testing::TempFolder folder;
  qv::testing::QuietListener listener;
  platform::sim::SimShell shell;
  std::shared_ptr<BrowserState> state_owner = std::make_shared<BrowserState>();
  BrowserState& state = *state_owner;
};

}  // namespace qv::browser::testing
