// What one tab change costs the native side, as the chrome triggers it on every change: the window's
// "tabs-changed" snapshot (copied under the windows lock, written as JSON, handed to the shell and
// serialised as the real shell does) and the rewrite of "session.json" (copy under the lock,
// compact JSON, temporary file, fsync, rename, folder fsync). Shapes: one window with 100 tabs, and
// five windows of 40 tabs with the change in one of them. Run from a build with optimisation; the data
// folder is a fresh temporary folder on the same file system as $TMPDIR.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "browser/browser_state.h"
#include "browser/session.h"
#include "browser/tab_view.h"
#include "browser/windows.h"
#include "context/app_context.h"
#include "platform/sim/sim_shell.h"
#include "util/json.h"

namespace {

using namespace qv::browser;

std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv-tabs-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// A tab as users have them: an address of ~70 bytes, a title of ~45, a favicon, some in a group.
BrowserTab realistic_tab(int number) {
  BrowserTab tab;
  tab.id = "tab-" + std::to_string(number);
  tab.label = tab.id;
  tab.url = "https://www.example-news-site.com/articles/2024/" + std::to_string(number) + "/a-story-title";
  tab.title = "A page title of ordinary length, number " + std::to_string(number);
  tab.target = WebTarget{tab.url};
  tab.history = {tab.target};
  tab.favicon = "https://www.example-news-site.com/favicon.ico";
  tab.active = false;
  if (number % 4 == 0) {
    tab.group_id = "group-" + std::to_string(number / 16);
    tab.group_name = "Reading";
    tab.group_color = "blue";
  }
  return tab;
}

class TabsFixture {
 public:
  TabsFixture(int windows, int tabs_per_window) : folder_(make_temp_folder()) {
    shell_.manage(state_);
    // The real shell turns every payload into text for the chrome; do the same work here.
    shell_.add_event_observer([](const qv::platform::EmittedEvent& event) {
      std::string text = qv::to_compact_text(event.payload);
      benchmark::DoNotOptimize(text.data());
    });
    if (!shell_.create_window(qv::context::main_window_config()).ok()) std::abort();
    register_main_window(*state_, MainWindowFolders{folder_, folder_ / "cache"});
    int number = 0;
    for (int w = 0; w < windows; ++w) {
      std::string label = w == 0 ? std::string(kMainWindowLabel) : window_label_for(3 + w);
      if (w > 0) {
        state_->window_manager.with([&](WindowManager& manager) {
          manager.registered.push_back(
              RegisteredWindow{"default", "default-normal", label, std::nullopt, 3u + w, false, WindowKind::Normal});
        });
      }
      state_->windows.with([&](std::vector<BrowserWindow>& records) {
        auto& record = window_record(records, label);
        for (int t = 0; t < tabs_per_window; ++t) record.tabs.push_back(realistic_tab(++number));
        record.tabs.back().active = true;
        record.active_tab = record.tabs.back().id;
      });
    }
  }
  ~TabsFixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void emit(const std::string& label) {
    emit_tabs_changed(shell_, *state_, label);
    shell_.clear_emitted_events();
  }
  void save() {
    save_session(*state_);
    flush_session_saves(*state_);  // the write happens on the session's writer thread: count it
  }
  std::size_t session_bytes() const { return std::filesystem::file_size(folder_ / "session.json"); }

 private:
  std::filesystem::path folder_;
  qv::platform::sim::SimShell shell_;
  std::shared_ptr<BrowserState> state_ = std::make_shared<BrowserState>();
};

// state.range(0): windows; state.range(1): tabs per window. The change is in "main".
void BM_TabChange(benchmark::State& state) {
  TabsFixture fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    fixture.emit("main");
    fixture.save();
  }
  state.counters["session_bytes"] = static_cast<double>(fixture.session_bytes());
}

void BM_TabsChangedOnly(benchmark::State& state) {
  TabsFixture fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) fixture.emit("main");
}

void BM_SaveSessionOnly(benchmark::State& state) {
  TabsFixture fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) fixture.save();
}

BENCHMARK(BM_TabChange)->Args({1, 100})->Args({5, 40})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TabsChangedOnly)->Args({1, 100})->Args({5, 40})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveSessionOnly)->Args({1, 100})->Args({5, 40})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
