// New windows a page asks for: a sized request opens a Popup window within the size bounds, an
// unsized one asks the opener's chrome for a tab, and a request whose opener window is gone is a line.
#include "page/popups.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "browser/tabs_fixture.h"
#include "browser/windows.h"
#include "store/history.h"

namespace qv::page {
namespace {

// Width is held to 240..1440 and height to 160..1080, both ends included. Fractions go to the
// nearest whole number, so 500.6 by 300.2 gives 501 by 300.
TEST(PopupSize, IsClampedToTheBoundsAndAMissingDimensionIsTheLowerBound) {
  struct Case {
    std::optional<double> width, height;
    platform::Size size;
  };
  // NaN needs its own rule, because comparisons with it are false and a plain clamp would let it
  // through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Infinity as a height gives 160 and not 1080: a value that is not finite is treated like a
  // missing one, while a large finite one such as 5000 goes to the upper bound.
  const Case cases[] = {
      {100, 5000, {240, 1080}}, {600, 400, {600, 400}},          {1440, 1080, {1440, 1080}}, {2000, 10, {1440, 160}},
      {nan, inf, {240, 160}},   {std::nullopt, 300, {240, 300}}, {500.6, 300.2, {501, 300}},
  };
  for (const auto& c : cases) EXPECT_EQ(clamp_popup_size(c.width, c.height), c.size);
}

class PopupsTest : public browser::testing::TabsTest {
 protected:
  browser::BrowserTab loaded(const std::string& url, const std::string& window = "main") {
    browser::BrowserTab opened = open(url, window);
    // The load has to finish before a test asks for a window: the unsized request below needs the
    // visit it leaves in the history. The events are then cleared, so popup_requests() sees only
    // what the test causes.
    shell.sim_content_view(opened.label)->complete_navigation("Opener");
    shell.settle();
    shell.clear_emitted_events();
    // The tab is read again, since `opened` was copied before the page had loaded.
    return tab(opened.id, window);
  }
  std::vector<browser::RegisteredWindow> registered() {
    // The lambda returns a copy of the list, so tests can look at it after the manager has been
    // let go.
    return state.window_manager.with([](browser::WindowManager& manager) { return manager.registered; });
  }
  std::vector<std::pair<std::string, Json>> popup_requests() {
    std::vector<std::pair<std::string, Json>> sent;
    for (const auto& event : shell.emitted_events()) {
      if (event.event == "popup-requested") sent.emplace_back(event.target, event.payload);
    }
    return sent;
  }
};

TEST_F(PopupsTest, ASizedRequestOpensAPopupWindowOfTheOpenersProfileAtTheClampedSize) {
  browser::BrowserTab opener = loaded("https://a.example/");
  ::testing::internal::CaptureStderr();
  // The request is out of bounds both ways: 100 is raised to 240 and 5000 is lowered to 1080,
  // which the native window must show below.
  shell.sim_content_view(opener.label)
      ->simulate_new_window(platform::NewWindowRequest{"https://a.example/pop?session=S3cr3t", 100.0, 5000.0});
  shell.settle();
  std::string log = ::testing::internal::GetCapturedStderr();
  // The log has the address without its query, as with page loads.
  EXPECT_NE(log.find("[POPUP] window https://a.example/pop\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("S3cr3t"), std::string::npos) << log;

  auto windows = registered();
  ASSERT_EQ(windows.size(), 2u);
  // New windows are registered at the end, so back() is the popup and front() is the main window.
  const auto& popup = windows.back();
  EXPECT_EQ(popup.kind, browser::WindowKind::Popup);
  EXPECT_TRUE(popup.minimal_chrome);
  EXPECT_EQ(popup.profile, windows.front().profile);
  // The opener is recorded as the tab's label together with the window's number, not the window's
  // label.
  EXPECT_EQ(popup.opener, (browser::WindowOpener{opener.label, windows.front().number}));
  auto* native = shell.sim_window(popup.label);
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->inner_size(), (platform::Size{240, 1080}));
  // A sized request takes one route only: it opens the window and does not ask the chrome for a
  // tab as well.
  EXPECT_TRUE(popup_requests().empty());
}

TEST_F(PopupsTest, AnUnsizedRequestAsksTheOpenersChromeForATabWithTheTabsNewestVisit) {
  browser::BrowserTab other = loaded("https://other.example/");
  browser::BrowserTab opener = loaded("https://a.example/");
  auto visit = store::latest_visit_of_tab(store(), opener.label);
  ASSERT_TRUE(visit);
  // Guards the test itself: if both tabs had the same newest visit, a request carrying the wrong
  // tab's visit would still pass.
  ASSERT_NE(visit, store::latest_visit_of_tab(store(), other.label));
  ::testing::internal::CaptureStderr();
  shell.sim_content_view(opener.label)
      ->simulate_new_window(platform::NewWindowRequest{"https://a.example/next?q=mine#part"});
  shell.settle();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[POPUP] tab https://a.example/next\n");
  // The chrome gets the whole address, query and fragment included, since the tab has to load it;
  // only the log line is shortened.
  EXPECT_EQ(popup_requests(),
            (std::vector<std::pair<std::string, Json>>{
                {"main", Json{{"url", "https://a.example/next?q=mine#part"}, {"predecessorVisitId", *visit}}}}));
  EXPECT_EQ(registered().size(), 1u);
}

TEST_F(PopupsTest, OnePressOpensOneWindowAndTheNextPressAnother) {
  browser::BrowserTab opener = loaded("https://a.example/");
  // The number stands for one click or key press. Requests 1 and 2 share number 4, so the second
  // is refused although its address differs; request 3 comes with 5 and goes through.
  auto request = [&](const char* url, std::uint64_t gesture) {
    platform::NewWindowRequest asked{url};
    asked.gesture = gesture;
    shell.sim_content_view(opener.label)->simulate_new_window(asked);
  };
  ::testing::internal::CaptureStderr();
  request("https://a.example/1", 4);
  request("https://a.example/2?x=1", 4);
  request("https://a.example/3", 5);
  shell.settle();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[POPUP] tab https://a.example/1\n"
            "[POPUP] refused https://a.example/2: one window per click or key\n"
            "[POPUP] tab https://a.example/3\n");
  // Each request is answered on a worker of its own, so the two events may arrive in either order.
  std::vector<std::string> urls;
  for (const auto& [window, payload] : popup_requests()) urls.push_back(payload["url"].get<std::string>());
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::string>{"https://a.example/1", "https://a.example/3"}));
}

TEST_F(PopupsTest, APrivateWindowsRequestsCarryNoVisitOpenPrivatePopupsAndAreNotLogged) {
  auto window = browser::create_private_window(window_parts());
  ASSERT_TRUE(window.ok());
  browser::BrowserTab opener = loaded("https://a.example/", *window);
  ::testing::internal::CaptureStderr();
  platform::NewWindowRequest clicked{"https://a.example/t"};
  clicked.gesture = 7;
  shell.sim_content_view(opener.label)->simulate_new_window(clicked);
  shell.sim_content_view(opener.label)->simulate_new_window(clicked);  // refused: the same click
  // This request sets no gesture number and is not held to the click above, so it still opens its
  // window after a refusal.
  shell.sim_content_view(opener.label)
      ->simulate_new_window(platform::NewWindowRequest{"https://a.example/w", 300.0, 300.0});
  shell.settle();
  // Nothing of a private window's popups reaches the log, refused ones included.
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("[POPUP]"), std::string::npos) << log;
  // With nothing in the log, the single event is what shows that the repeated click was refused.
  EXPECT_EQ(popup_requests(), (std::vector<std::pair<std::string, Json>>{
                                  {*window, Json{{"url", "https://a.example/t"}, {"predecessorVisitId", nullptr}}}}));
  auto windows = registered();
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows.back().kind, browser::WindowKind::Popup);
  // Registration order is main, private window, popup, so windows[1] is the opener's window and
  // the popup must share its profile.
  EXPECT_EQ(windows.back().profile, windows[1].profile);
}

TEST_F(PopupsTest, ASizedRequestWhoseOpenerWindowIsGoneIsOneLineWithoutTheQuery) {
  ::testing::internal::CaptureStderr();
  // The function is called directly with labels that no window or tab has, so there is no
  // registered opener to take a profile from.
  open_requested_popup(PopupRequest{TabHookContext{&shell, &state, &store(), nullptr, "window-9", "tab-9"},
                                    "https://a.example/p?token=secret#part", platform::Size{300, 300}});
  shell.settle();
  // Both the query and the fragment are cut from the address, on the failure path as on the
  // others.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quorvane: could not open a popup for `https://a.example/p`: the window manager has no profile yet\n");
  EXPECT_EQ(registered().size(), 1u);
}

}  // namespace
}  // namespace qv::page
