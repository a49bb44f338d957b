// The window commands as the chrome calls them: through the dispatcher, with the calling window's label.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "browser_fixture.h"
#include "support/command_calls.h"

namespace qv::browser {
namespace {

using testing::web_tab;

using Answer = qv::testing::CommandAnswer;

// Adds the stored settings to the window and browser state of BrowserTest, so that commands can
// run through the real dispatcher. The base SetUp goes first because it creates "main" and
// registers its data folder.
class BrowserCommands : public testing::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    shell.manage(store::load_store(data_folder()));  // the default zoom setting
  }
  // Calls from the chrome of `window`; the shell settles (an asynchronous command's task may wait for
  // a main-thread job).
  Answer call(const std::string& name, Json payload = Json::object(), const std::string& window = "main") {
    return qv::testing::call_command(shell, name, std::move(payload), window);
  }
};

TEST_F(BrowserCommands, WindowCommandsAnswerForTheCallingWindow) {
  put_tabs("main", {web_tab("tab-1", "https://a.example/")});

  Answer info = call("window_info");
  ASSERT_TRUE(info.ok) << info.value;
  EXPECT_EQ(to_compact_text(info.value), R"({"kind":"main","chrome":"full","isPrivate":false,"platform":"linux"})");

  Answer tabs = call("get_tabs");
  ASSERT_TRUE(tabs.ok);
  // This one stops the test on failure, because the next line reads the first entry.
  ASSERT_EQ(tabs.value.size(), 1u);
  EXPECT_EQ(tabs.value[0]["id"], "tab-1");

  EXPECT_EQ(call("get_zoom").value, 1.0);
  // The direction is an object with the word as its key and null as its value, {"in":null}. One
  // step takes the zoom from 1.0 to 1.1, and get_zoom afterwards confirms that the step was kept
  // for the window.
  Answer zoomed = call("zoom_window", Json{{"direction", {{"in", nullptr}}}});
  ASSERT_TRUE(zoomed.ok) << zoomed.value;
  EXPECT_EQ(zoomed.value, 1.1);
  EXPECT_EQ(call("get_zoom").value, 1.1);
}

TEST_F(BrowserCommands, LayoutCommandsAnswerNullAndPlaceTheViews) {
  put_tabs("main", {web_tab("tab-1", "https://a.example/")});
  auto& view = add_view("tab-1");
  // Each entry is a command, the key of its payload and a value. The calls build on each other,
  // and the view is measured once after all three.
  for (auto [name, key, value] :
       {std::tuple{"set_chrome_height", "height", 80.0}, std::tuple{"set_panel_width", "width", 300.25},
        std::tuple{"set_find_height", "height", 40.0}}) {
    Answer answer = call(name, Json{{key, value}});
    ASSERT_TRUE(answer.ok) << name << ": " << answer.value;
    EXPECT_TRUE(answer.value.is_null()) << name;
  }
  // The view starts 8 below the chrome height of 80, hence the 88.
  EXPECT_EQ(view.bounds(), (platform::Rect{8, 88, 784, 584}));
}

TEST_F(BrowserCommands, CreateCommandsAnswerTheNewLabelAndThatWindowKnowsItsKind) {
  // Both kinds of window draw their labels from one counter, so the private window created next
  // gets 4 and not a number of its own series.
  Answer normal = call("create_window");
  ASSERT_TRUE(normal.ok) << normal.value;
  EXPECT_EQ(normal.value, "window-3");
  Answer incognito = call("create_private_window");
  ASSERT_TRUE(incognito.ok) << incognito.value;
  EXPECT_EQ(incognito.value, "window-4");

  // The kind is asked from inside the new windows, since the create commands answer only a label.
  EXPECT_EQ(call("window_info", Json::object(), "window-3").value["kind"], "normal");
  Answer private_info = call("window_info", Json::object(), "window-4");
  EXPECT_EQ(private_info.value["kind"], "incognito");
  EXPECT_EQ(private_info.value["isPrivate"], true);
}

TEST_F(BrowserCommands, SynchronousWindowCommandsRefuseAWindowThatIsGone) {
  for (const char* name : {"window_info", "get_zoom"}) {
    Answer answer = call(name, Json::object(), "window-40");
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.value, "window not found") << name;
  }
  // Only the failure is checked for the layout command, not its text, unlike the two commands
  // above.
  Answer layout = call("set_chrome_height", Json{{"height", 10}}, "window-40");
  EXPECT_FALSE(layout.ok);
}

}  // namespace
}  // namespace qv::browser
