// The window-wide zoom: the level a window's views show is the level its presses start from, a window
// that never zoomed (or was reset) follows the default zoom setting, and the views end at the window's
// level whatever order the main-thread jobs of quick presses run in.
#include "browser/window_zoom.h"

#include <gtest/gtest.h>

#include <future>

#include "store/settings.h"
#include "support/command_calls.h"
#include "tabs_fixture.h"

namespace qv::browser {
namespace {

using testing::TabsTest;
using enum ZoomDirection;

TEST(Zoom, StepsInAndOutAsTheChromeShowsThem) {
  const std::vector<double> in = {1.1,  1.21, 1.33, 1.46, 1.61, 1.77, 1.95, 2.15, 2.37,
                                  2.61, 2.87, 3.16, 3.48, 3.83, 4.21, 4.63, 5.0,  5.0};
  const std::vector<double> out = {0.91, 0.83, 0.75, 0.68, 0.62, 0.56, 0.51, 0.46,
                                   0.42, 0.38, 0.35, 0.32, 0.29, 0.26, 0.25, 0.25};
  double zoom = 1.0;
  for (double expected : in) {
    zoom = next_zoom(zoom, In).value();
    EXPECT_DOUBLE_EQ(zoom, expected);
  }
  zoom = 1.0;
  for (double expected : out) {
    zoom = next_zoom(zoom, Out).value();
    EXPECT_DOUBLE_EQ(zoom, expected);
  }
  EXPECT_EQ(next_zoom(0.25, In), 0.28);
  EXPECT_EQ(next_zoom(5.0, Out), 4.55);
  EXPECT_EQ(next_zoom(3.3, Reset), std::nullopt);
}

class WindowZoom : public TabsTest {
 protected:
  void set_default_zoom(double zoom) {
    store().settings.with([&](store::SettingsFile& settings) { settings.default_zoom = zoom; });
  }
  std::optional<double> record_zoom(const std::string& window) {
    return state.windows.with([&](std::vector<BrowserWindow>& windows) { return window_record(windows, window).zoom; });
  }
  double view_zoom(const BrowserTab& tab) { return shell.sim_content_view(tab.label)->config().zoom; }
  // zoom_window as the command runs it: on a worker, whose job for the views is left queued.
  double zoom_from_worker(const std::string& window, ZoomDirection direction) {
    return std::async(std::launch::async, [&] { return zoom_window(parts(), window, direction); }).get();
  }
};

TEST_F(WindowZoom, PressesStartFromTheLevelTheViewsShow) {
  struct Case {
    const char* name;
    double default_zoom;
    std::vector<ZoomDirection> presses;
    std::optional<double> record;  // none: the window follows the default
    double shown;
  };
  const Case cases[] = {
      {"never zoomed", 1.0, {}, std::nullopt, 1.0},
      {"never zoomed, default 125%", 1.25, {}, std::nullopt, 1.25},
      {"in from 100%", 1.0, {In}, 1.1, 1.1},
      {"in from 125%", 1.25, {In}, 1.38, 1.38},
      {"in twice from 125%", 1.25, {In, In}, 1.52, 1.52},
      {"out from 125%", 1.25, {Out}, 1.14, 1.14},
      {"in then out keeps 125% as the window's own", 1.25, {In, Out}, 1.25, 1.25},
      {"reset gives the default back", 1.25, {In, In, Reset}, std::nullopt, 1.25},
      {"reset of a window never zoomed", 1.5, {Reset}, std::nullopt, 1.5},
      {"out at the least", 0.25, {Out}, 0.25, 0.25},
      {"in at the greatest", 5.0, {In}, 5.0, 5.0},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string window = "case-" + std::to_string(++number);
    add_native_window(window);
    set_default_zoom(c.default_zoom);
    BrowserTab first = open("https://a.example/", window);
    EXPECT_DOUBLE_EQ(view_zoom(first), c.default_zoom);

    double answered = window_zoom(parts(), window);
    for (ZoomDirection press : c.presses) answered = zoom_window(parts(), window, press);
    EXPECT_DOUBLE_EQ(answered, c.shown);
    EXPECT_EQ(record_zoom(window), c.record);
    EXPECT_DOUBLE_EQ(window_zoom(parts(), window), c.shown);
    EXPECT_DOUBLE_EQ(view_zoom(first), c.shown);
    BrowserTab later = open("https://b.example/", window);
    EXPECT_DOUBLE_EQ(view_zoom(later), c.shown);
  }
}

TEST_F(WindowZoom, QuickPressesLeaveTheViewsAtTheWindowsLevelInAnyOrder) {
  BrowserTab tab = open("https://a.example/");
  EXPECT_DOUBLE_EQ(zoom_from_worker("main", In), 1.1);
  EXPECT_DOUBLE_EQ(zoom_from_worker("main", In), 1.21);
  EXPECT_DOUBLE_EQ(view_zoom(tab), 1.0);  // the answers do not wait for the views

  // The jobs of the two presses arrive in reverse order: the views still end at the window's level.
  shell.run_pending_main_jobs_newest_first();
  EXPECT_DOUBLE_EQ(view_zoom(tab), 1.21);
  EXPECT_EQ(record_zoom("main"), 1.21);

  // A window closed before its job runs gets no record back from it.
  zoom_from_worker("main", Out);
  forget_window(state, "main");
  shell.run_pending_main_jobs();
  EXPECT_FALSE(state.windows.with([](std::vector<BrowserWindow>& windows) {
    return std::any_of(windows.begin(), windows.end(), [](const BrowserWindow& w) { return w.label == "main"; });
  }));
}

TEST_F(WindowZoom, AWindowsPressesLeaveOtherWindowsAlone) {
  add_native_window("window-3");
  set_default_zoom(1.25);
  BrowserTab mine = open("https://a.example/");
  BrowserTab other = open("https://c.example/", "window-3");
  EXPECT_DOUBLE_EQ(zoom_window(parts(), "main", In), 1.38);
  EXPECT_DOUBLE_EQ(view_zoom(mine), 1.38);
  EXPECT_DOUBLE_EQ(view_zoom(other), 1.25);
  EXPECT_DOUBLE_EQ(window_zoom(parts(), "window-3"), 1.25);
}

TEST_F(WindowZoom, ANewDefaultReachesTheOpenTabsOfWindowsWithoutALevelOfTheirOwn) {
  add_native_window("window-3");
  add_native_window("window-4");
  BrowserTab following = open("https://a.example/");
  BrowserTab zoomed = open("https://b.example/", "window-3");
  BrowserTab reset = open("https://c.example/", "window-4");
  zoom_window(parts(), "window-3", In);
  zoom_window(parts(), "window-4", In);
  zoom_window(parts(), "window-4", Reset);

  auto answer = qv::testing::call_command(shell, "set_default_zoom", Json{{"zoom", 1.5}});
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_DOUBLE_EQ(view_zoom(following), 1.5);
  EXPECT_DOUBLE_EQ(view_zoom(zoomed), 1.1);
  EXPECT_DOUBLE_EQ(view_zoom(reset), 1.5);
  EXPECT_DOUBLE_EQ(window_zoom(parts(), "main"), 1.5);
  EXPECT_DOUBLE_EQ(window_zoom(parts(), "window-3"), 1.1);
}

}  // namespace
}  // namespace qv::browser
