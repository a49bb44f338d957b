// What the items of the page and tab menus do when chosen: each acts on the context its menu
// recorded, and that context is used once.
#include "page/menu_events.h"

#include <gtest/gtest.h>

#include "browser/tabs_fixture.h"
#include "browser/windows.h"
#include "page/page_context_menu.h"
#include "store/settings_commands.h"

namespace qv::page {
namespace {

using browser::PageContextRequest;

class MenuEvents : public browser::testing::TabsTest {
 protected:
  void SetUp() override {
    TabsTest::SetUp();
    install_menu_event_handler(parts());
  }

  // Shows the page menu for `request` and chooses `id` from it, as the user would.
  void choose(const PageContextRequest& request, const std::string& id) {
    show_page_context_menu(shell, state, request);
    shell.sim_window(request.window_label)->choose_menu_item(id);
    shell.settle();
  }

  std::vector<platform::EmittedEvent> shortcuts() {
    std::vector<platform::EmittedEvent> found;
    for (auto& event : shell.emitted_events()) {
      if (event.event == "shortcut") found.push_back(event);
    }
    return found;
  }

  std::vector<std::string> strip_urls(const std::string& window = "main") {
    std::vector<std::string> urls;
    for (const auto& tab : strip(window)) urls.push_back(tab.url);
    return urls;
  }
};

TEST_F(MenuEvents, PageActionsGoToTheContextWindowsChromeAsShortcuts) {
  add_native_window("window-3");
  const std::pair<const char*, const char*> cases[] = {
      {"ctx-back", "back"},
      {"ctx-forward", "forward"},
      {"ctx-reload", "reload"},
      {"ctx-print", "print"},
      {"ctx-devtools", "devtools"},
      {"ctx-save-page", "save-page"},
      {"ctx-view-source", "view-source"},
  };
  for (const auto& [id, action] : cases) {
    shell.clear_emitted_events();
    choose(PageContextRequest{"window-3", "tab-1", std::nullopt, std::nullopt}, id);
    auto sent = shortcuts();
    ASSERT_EQ(sent.size(), 1u) << id;
    EXPECT_EQ(sent[0].target, "window-3") << id;
    EXPECT_EQ(sent[0].payload, Json(action)) << id;
  }
}

TEST_F(MenuEvents, CopyItemsWriteTheClipboard) {
  auto tab = open("https://page.test/a");
  choose(PageContextRequest{"main", tab.id, std::nullopt, "  spaced words  "}, "ctx-copy");
  EXPECT_EQ(shell.clipboard_text(), "  spaced words  ");
  choose(PageContextRequest{"main", tab.id, "https://link.test/", std::nullopt}, "ctx-copy-link");
  EXPECT_EQ(shell.clipboard_text(), "https://link.test/");
  choose(PageContextRequest{"main", tab.id, std::nullopt, std::nullopt}, "ctx-copy-page-url");
  EXPECT_EQ(shell.clipboard_text(), "https://page.test/a");

  // The tab has gone: nothing is written.
  choose(PageContextRequest{"main", "tab-99", std::nullopt, std::nullopt}, "ctx-copy-page-url");
  EXPECT_EQ(shell.clipboard_text(), "https://page.test/a");

  shell.fail_next_clipboard_write("the clipboard is busy");
  ::testing::internal::CaptureStderr();
  choose(PageContextRequest{"main", tab.id, std::nullopt, "x"}, "ctx-copy");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quorvane: could not write to the clipboard: the clipboard is busy\n");
}

TEST_F(MenuEvents, LinkAndSelectionItemsOpenTabsInTheContextWindow) {
  auto tab = open("https://page.test/");
  choose(PageContextRequest{"main", tab.id, "https://link.test/x", std::nullopt}, "ctx-open-link-tab");
  choose(PageContextRequest{"main", tab.id, std::nullopt, "a b&c"}, "ctx-search");
  ASSERT_TRUE(store::set_search_engine(store(), "duckDuckGo").ok());
  choose(PageContextRequest{"main", tab.id, std::nullopt, "a b&c"}, "ctx-search");
  choose(PageContextRequest{"main", tab.id, std::nullopt, " example.com/p "}, "ctx-open-selection");
  // A selection that names an internal page opens nothing.
  choose(PageContextRequest{"main", tab.id, std::nullopt, "quorvane//history"}, "ctx-open-selection");
  EXPECT_EQ(strip_urls(), (std::vector<std::string>{"https://page.test/", "https://link.test/x",
                                                    "https://www.google.com/search?q=a%20b%26c",
                                                    "https://duckduckgo.com/?q=a%20b%26c", "https://example.com/p"}));
  EXPECT_EQ(active_tab(), strip().back().id);
}

TEST_F(MenuEvents, ItemsThatNeedALinkOrATextDoNothingWithout) {
  auto tab = open("https://page.test/");
  for (const char* id :
       {"ctx-open-link-tab", "ctx-open-link-window", "ctx-copy-link", "ctx-copy", "ctx-search", "ctx-open-selection"}) {
    choose(PageContextRequest{"main", tab.id, std::nullopt, std::nullopt}, id);
  }
  EXPECT_EQ(strip_urls(), std::vector<std::string>{"https://page.test/"});
  EXPECT_EQ(shell.clipboard_text(), "");
  EXPECT_EQ(shell.windows().size(), 1u);
}

TEST_F(MenuEvents, ALinkWindowHasTheProfileOfItsOpener) {
  auto private_label = browser::create_private_window(window_parts());
  ASSERT_TRUE(private_label.ok());
  shell.settle();
  choose(PageContextRequest{*private_label, "tab-1", "https://link.test/", std::nullopt}, "ctx-open-link-window");
  choose(PageContextRequest{"main", "tab-1", "https://other.test/", std::nullopt}, "ctx-open-link-window");

  auto windows = state.window_manager.with([](browser::WindowManager& manager) { return manager.registered; });
  ASSERT_EQ(windows.size(), 4u);
  EXPECT_EQ(windows[2].kind, browser::WindowKind::Incognito);
  EXPECT_EQ(windows[2].profile, windows[1].profile);
  EXPECT_EQ(windows[2].opener->label, *private_label);
  EXPECT_EQ(windows[3].kind, browser::WindowKind::Normal);
  auto staged = state.staged_tabs.with([](std::vector<browser::StagedTabs>& list) { return list; });
  ASSERT_EQ(staged.size(), 2u);
  EXPECT_EQ(staged[0].label, windows[2].label);
  ASSERT_EQ(staged[0].tabs.size(), 1u);
  EXPECT_EQ(staged[0].tabs[0].url, "https://link.test/");
  EXPECT_TRUE(staged[0].tabs[0].active);

  // A window the manager does not know cannot place one.
  add_native_window("window-8");
  ::testing::internal::CaptureStderr();
  choose(PageContextRequest{"window-8", "tab-1", "https://x.test/", std::nullopt}, "ctx-open-link-window");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quorvane: could not place a window for a link: NotInitialised\n");
}

TEST_F(MenuEvents, EachContextIsUsedOnce) {
  auto tab = open("https://page.test/");
  show_page_context_menu(shell, state, PageContextRequest{"main", tab.id, std::nullopt, "first"});
  shell.sim_window("main")->choose_menu_item("ctx-copy");
  shell.sim_window("main")->choose_menu_item("ctx-copy");
  shell.settle();
  EXPECT_EQ(shell.clipboard_text(), "first");
  shell.fail_next_clipboard_write("unused");  // would show if a second copy ran

  // An unknown identifier uses the context up too.
  show_page_context_menu(shell, state, PageContextRequest{"main", tab.id, std::nullopt, "second"});
  shell.sim_window("main")->choose_menu_item("ctx-nothing");
  shell.sim_window("main")->choose_menu_item("ctx-copy");
  shell.settle();
  EXPECT_EQ(shell.clipboard_text(), "first");
  EXPECT_TRUE(state.menu_context.with([](auto& contexts) { return contexts.empty(); }));
}

TEST_F(MenuEvents, AChoiceActsOnTheMenuOnScreen) {
  // A second menu replaces the first before the user chooses: the choice takes the second's context.
  auto tab = open("https://page.test/");
  show_page_context_menu(shell, state, PageContextRequest{"main", tab.id, std::nullopt, "older"});
  show_page_context_menu(shell, state, PageContextRequest{"main", tab.id, std::nullopt, "newer"});
  ASSERT_EQ(shell.sim_window("main")->open_menu(), shell.sim_window("main")->menus().back());
  ASSERT_TRUE(shell.sim_window("main")->choose_open_menu_item("Copy").ok());
  shell.settle();
  EXPECT_EQ(shell.clipboard_text(), "newer");
  EXPECT_FALSE(shell.sim_window("main")->open_menu().has_value());
}

TEST_F(MenuEvents, EachWindowsMenuActsOnItsOwnContext) {
  // Two windows each show a menu; a choice in the older one still copies its own selection, and the
  // newer one's context stays for its own choice.
  add_native_window("window-2");
  auto first = open("https://one.test/");
  auto second = open("https://two.test/", "window-2");
  show_page_context_menu(shell, state, PageContextRequest{"main", first.id, std::nullopt, "older"});
  show_page_context_menu(shell, state, PageContextRequest{"window-2", second.id, std::nullopt, "newer"});
  ASSERT_TRUE(shell.sim_window("main")->choose_open_menu_item("Copy").ok());
  shell.settle();
  EXPECT_EQ(shell.clipboard_text(), "older");
  ASSERT_TRUE(shell.sim_window("window-2")->choose_open_menu_item("Copy").ok());
  shell.settle();
  EXPECT_EQ(shell.clipboard_text(), "newer");
}

}  // namespace
}  // namespace qv::page
