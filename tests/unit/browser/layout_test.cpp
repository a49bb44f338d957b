#include "browser/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "browser_fixture.h"

namespace qv::browser {
namespace {

using testing::BrowserTest;
using testing::web_tab;

TEST(ContentBounds, FollowsTheChromeInLogicalPixels) {
  struct Case {
    double width, height, scale;
    LayoutSizes sizes;
    double x, y, content_width, content_height;
    int radius;
  };
  for (const Case& c : {
           Case{1600, 900, 1.25, {80, 0, 0}, 8, 88, 1264, 624, 13},
           Case{1000, 700, 2.0, {90, 0, 0}, 8, 98, 484, 244, 20},
           Case{1100, 720, 1.0, {72.5, 300, 40}, 8, 80.5, 784, 591.5, 10},
       }) {
    ContentBounds bounds = compute_content_bounds(c.width, c.height, c.scale, c.sizes);
    EXPECT_DOUBLE_EQ(bounds.x, c.x);
    EXPECT_DOUBLE_EQ(bounds.y, c.y);
    EXPECT_DOUBLE_EQ(bounds.width, c.content_width);
    EXPECT_DOUBLE_EQ(bounds.height, c.content_height);
    EXPECT_DOUBLE_EQ(bounds.scale, c.scale);
    EXPECT_EQ(corner_radius_px(bounds.scale), c.radius);
  }
}

TEST(ContentBounds, NarrowOrShortWindowKeepsOnePixel) {
  ContentBounds narrow = compute_content_bounds(300, 720, 1.0, LayoutSizes{80, 290, 0});
  EXPECT_DOUBLE_EQ(narrow.width, 1.0);
  ContentBounds short_window = compute_content_bounds(1100, 100, 1.0, LayoutSizes{80, 0, 30});
  EXPECT_DOUBLE_EQ(short_window.height, 1.0);
  // An unreadable size (0 x 0) and a scale that is no positive number.
  ContentBounds unknown = compute_content_bounds(0, 0, std::nan(""), LayoutSizes{});
  EXPECT_DOUBLE_EQ(unknown.scale, 1.0);
  EXPECT_DOUBLE_EQ(unknown.width, 1.0);
  EXPECT_DOUBLE_EQ(unknown.height, 1.0);
}

TEST(ContentRect, RoundsEachEdgeSoThePageMeetsTheFrame) {
  struct Case {
    LayoutSizes sizes;
    platform::Rect rect;
  };
  // A 1100 x 720 window. Rounding the height on its own (631.5 -> 632) would push the bottom edge
  // one pixel over the frame at 712; rounding edges keeps it there.
  for (const Case& c : {
           Case{{72.0, 0, 0}, {8, 80, 1084, 632}},
           Case{{72.5, 0, 0}, {8, 81, 1084, 631}},
           Case{{72.5, 100.4, 0}, {8, 81, 984, 631}},
           Case{{72.4, 100.5, 12.25}, {8, 80, 984, 620}},
       }) {
    ContentBounds bounds = compute_content_bounds(1100, 720, 1.0, c.sizes);
    EXPECT_EQ(content_rect(bounds), c.rect) << c.sizes.chrome_height << " " << c.sizes.panel_width;
    // The right and bottom edges are those of the frame: the window less the panel, find bar and gap.
    platform::Rect rect = content_rect(bounds);
    EXPECT_EQ(rect.x + rect.width, static_cast<int>(std::floor(1100 - c.sizes.panel_width - 8 + 0.5)));
    EXPECT_EQ(rect.y + rect.height, static_cast<int>(std::floor(720 - c.sizes.find_height - 8 + 0.5)));
  }
}

TEST(ContentRect, SaturatesInsteadOfOverflowing) {
  ContentBounds bounds = compute_content_bounds(1100, 720, 1.0, LayoutSizes{1e300, 0, 0});
  platform::Rect rect = content_rect(bounds);
  EXPECT_EQ(rect.y, std::numeric_limits<int>::max());
  EXPECT_GE(rect.height, 1);
  EXPECT_EQ(corner_radius_px(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
}

TEST(LayoutSize, NegativeAndNotANumberBecomeZero) {
  EXPECT_EQ(sanitize_layout_size(-5), 0.0);
  EXPECT_EQ(sanitize_layout_size(std::nan("")), 0.0);
  EXPECT_EQ(sanitize_layout_size(72.5), 72.5);
}

TEST_F(BrowserTest, ChromeHeightIsStoredAndLaysTheWindowOutAtOnce) {
  put_tabs("main", {web_tab("tab-1", "https://a.example/")});
  auto& view = add_view("tab-1");

  set_chrome_height(shell, state, "main", 72.5);
  EXPECT_EQ(view.bounds(), (platform::Rect{8, 81, 1084, 631}));

  set_chrome_height(shell, state, "main", -5);
  EXPECT_EQ(view.bounds(), (platform::Rect{8, 8, 1084, 704}));
  std::optional<double> stored =
      state.windows.with([](std::vector<BrowserWindow>& w) { return window_record(w, "main").chrome_height; });
  EXPECT_EQ(stored, 0.0);
}

// A window's tabs are placed below the chrome's bars as they were last run, until its chrome reports
// their height now; what it reports is kept for the next run, a report of no bars too.
TEST_F(BrowserTest, UntilTheChromeReportsItsHeightTheWindowsRememberedOnePlacesTheTabs) {
  put_tabs("main", {web_tab("tab-1", "https://a.example/")});
  auto& view = add_view("tab-1");
  platform::Window& window = *shell.window("main");
  window.remember_chrome_height(88);

  relayout_window(shell, state, "main");
  EXPECT_EQ(view.bounds(), (platform::Rect{8, 96, 1084, 616}));

  set_chrome_height(shell, state, "main", 120);
  EXPECT_EQ(view.bounds(), (platform::Rect{8, 128, 1084, 584}));
  EXPECT_EQ(window.remembered_chrome_height(), 120);

  set_chrome_height(shell, state, "main", 0);
  EXPECT_EQ(view.bounds(), (platform::Rect{8, 8, 1084, 704}));
  EXPECT_EQ(window.remembered_chrome_height(), 0);
}

// A first start (no window-state file) has no kept height: the tabs go below the bars' default height
// until the chrome reports, so a restored page need not wait for the chrome to load.
TEST_F(BrowserTest, WithoutAKeptOrReportedHeightTheTabsGoBelowTheDefaultBars) {
  put_tabs("main", {web_tab("tab-1", "https://a.example/")});
  auto& view = add_view("tab-1");
  ASSERT_EQ(shell.window("main")->remembered_chrome_height(), 0);

  relayout_window(shell, state, "main");
  EXPECT_EQ(view.bounds(), (platform::Rect{8, 96, 1084, 616}));

  set_chrome_height(shell, state, "main", 0);
  EXPECT_EQ(view.bounds(), (platform::Rect{8, 8, 1084, 704}));
}

TEST_F(BrowserTest, PanelAndFindBarNarrowAndShortenTheContent) {
  put_tabs("main", {web_tab("tab-1", "https://a.example/")});
  auto& view = add_view("tab-1");
  set_chrome_height(shell, state, "main", 80);
  set_panel_width(shell, state, "main", 320);
  set_find_height(shell, state, "main", 44);
  EXPECT_EQ(view.bounds(), (platform::Rect{8, 88, 764, 580}));
}

TEST_F(BrowserTest, RelayoutPlacesHiddenViewsAndSkipsTabsWithoutOne) {
  put_tabs("main", {web_tab("tab-1", "https://a.example/"), web_tab("tab-2", "quorvane//newtab"),
                    web_tab("tab-3", "https://c.example/")});
  auto& first = add_view("tab-1");
  auto& third = add_view("tab-3");
  first.set_visible(false);
  third.set_visible(true);
  state.windows.with([](std::vector<BrowserWindow>& w) { window_record(w, "main").chrome_height = 80; });

  relayout_window(shell, state, "main");

  EXPECT_EQ(first.bounds(), (platform::Rect{8, 88, 1084, 624}));
  EXPECT_EQ(third.bounds(), first.bounds());
  EXPECT_FALSE(first.is_visible());
}

TEST_F(BrowserTest, ApplyContentBoundsPlacesOneView) {
  auto& view = add_view("tab-5");
  ContentBounds bounds = content_bounds(*shell.window("main"), state, "main");
  apply_content_bounds(view, bounds);
  EXPECT_EQ(view.bounds(), (platform::Rect{8, 96, 1084, 616}));
}

TEST_F(BrowserTest, RelayoutOfAWindowThatIsGoneDoesNothing) {
  relayout_window(shell, state, "window-40");
  auto labels = state.windows.with([](std::vector<BrowserWindow>& w) { return w.size(); });
  EXPECT_EQ(labels, 0u);
}

}  // namespace
}  // namespace qv::browser
