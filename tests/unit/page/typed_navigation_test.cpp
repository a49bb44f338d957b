// What becomes of the browser's own navigations (typed, opened in a tab) when the engine cannot show
// them as asked: a guessed https address that nothing answers, a scheme the browser does not open, and
// a response that becomes a download.
#include <gtest/gtest.h>

#include "browser/navigation.h"
#include "browser/tab_commands.h"
#include "browser/tabs_fixture.h"
#include "page/page_hooks.h"

namespace qv::page {
namespace {

using browser::BrowserTab;
using browser::FailedTarget;
using browser::InternalRoute;
using browser::InternalTarget;
using browser::LoadFailure;
using browser::TabTarget;
using browser::WebTarget;

class TypedNavigation : public browser::testing::TabsTest {
 protected:
  BrowserTab loaded(const std::string& url) {
    BrowserTab opened = open(url);
    view(opened).complete_navigation("page");
    shell.settle();
    return tab(opened.id);
  }
  platform::sim::SimContentView& view(const BrowserTab& tab) {
    auto* found = shell.sim_content_view(tab.label);
    EXPECT_NE(found, nullptr) << tab.label;
    return *found;
  }
  bool has_tab(const std::string& id) {
    for (const auto& candidate : strip()) {
      if (candidate.id == id) return true;
    }
    return false;
  }
};

const platform::LoadError kNotTls{"g-tls-error-quark", 1, "Peer failed to perform TLS handshake", false};
const platform::LoadError kRefused{"g-io-error-quark", 39, "Connection refused", false};

TEST_F(TypedNavigation, GuessedHttpsThatNothingAnswersIsTriedOnceOverHttp) {
  BrowserTab page = loaded("https://a.example/");
  ASSERT_TRUE(browser::navigate_tab_to(parts(), page.id, "127.0.0.1:8765/fs.html").ok());
  view(page).fail_navigation(kNotTls);
  shell.settle();

  const std::string plain = "http://127.0.0.1:8765/fs.html";
  BrowserTab now = tab(page.id);
  EXPECT_EQ(now.target, TabTarget(WebTarget{plain}));
  EXPECT_EQ(now.url, plain);
  // The guess is replaced in the tab's list: back leads to the page before, not to the failed guess.
  EXPECT_EQ(now.history, (std::vector<TabTarget>{WebTarget{"https://a.example/"}, WebTarget{plain}}));
  // The view's last load is the http address (a focus may follow it).
  std::string last_load;
  for (const auto& operation : view(page).operations()) {
    if (operation.rfind("navigate ", 0) == 0) last_load = operation;
  }
  EXPECT_EQ(last_load.rfind("navigate " + plain, 0), 0u) << last_load;

  // Once only: the http address failing too shows the failed page.
  view(page).fail_navigation(kRefused);
  shell.settle();
  EXPECT_EQ(tab(page.id).target, TabTarget(FailedTarget{plain, LoadFailure::Offline}));
}

TEST_F(TypedNavigation, TheTabPairsOnePagesAddressAndTitleWhileATypedAddressLoads) {
  BrowserTab page = loaded("https://a.example/");
  ASSERT_EQ(tab(page.id).title, "page");
  ASSERT_TRUE(browser::navigate_tab_to(parts(), page.id, "docs.example").ok());
  // Until a page answers, the address is pending: the view still shows the page before.
  BrowserTab trying = tab(page.id);
  EXPECT_TRUE(trying.pending);
  EXPECT_EQ(trying.url, "https://docs.example/");

  // The https try gets no answer: its end is not the end of the tab's load, which goes on over http.
  view(page).fail_navigation(kNotTls);
  EXPECT_TRUE(tab(page.id).pending);
  shell.settle();
  EXPECT_TRUE(tab(page.id).pending);
  EXPECT_EQ(tab(page.id).url, "http://docs.example/");

  // The http page commits: its address with its address as title until it names itself.
  auto* content = shell.sim_content_view(page.label);
  ASSERT_NE(content, nullptr);
  content->complete_navigation("");
  shell.settle();
  BrowserTab committed = tab(page.id);
  EXPECT_FALSE(committed.pending);
  EXPECT_EQ(committed.url, "http://docs.example/");
  EXPECT_EQ(committed.title, "http://docs.example/");
  content->simulate_title("Docs");
  shell.settle();
  EXPECT_EQ(tab(page.id).title, "Docs");
}

TEST_F(TypedNavigation, StoppingALoadThatNoPageAnsweredEndsItsPendingAddress) {
  BrowserTab page = loaded("https://a.example/");
  ASSERT_TRUE(browser::navigate_tab_to(parts(), page.id, "https://slow.example/").ok());
  ASSERT_TRUE(tab(page.id).pending);
  ASSERT_TRUE(browser::stop_tab(parts(), page.id).ok());
  EXPECT_FALSE(tab(page.id).pending);
  EXPECT_FALSE(tab(page.id).loading);
}

TEST_F(TypedNavigation, NoFallbackWhenTheSchemeWasTypedOrTheFailureIsNotTheConnections) {
  struct Case {
    const char* typed;
    platform::LoadError error;
    LoadFailure shown;
  };
  const Case cases[] = {
      {"https://127.0.0.1:8765/", kNotTls, LoadFailure::ServerError},  // the person asked for https
      {"docs.example/x", {"g-resolver-error-quark", 0, "Name not known", false}, LoadFailure::NotFound},
      {"docs.example/x", {"soup_session_error_quark", 1, "Could not parse", false}, LoadFailure::ServerError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + (" " + c.error.message));
    BrowserTab page = loaded("https://a.example/" + std::to_string(&c - cases));
    ASSERT_TRUE(browser::navigate_tab_to(parts(), page.id, c.typed).ok());
    view(page).fail_navigation(c.error);
    shell.settle();
    BrowserTab now = tab(page.id);
    ASSERT_TRUE(std::holds_alternative<FailedTarget>(now.target));
    EXPECT_EQ(std::get<FailedTarget>(now.target).reason, c.shown);
    EXPECT_EQ(now.url.rfind("https://", 0), 0u) << now.url;
  }
}

TEST_F(TypedNavigation, AResponseForTheGuessEndsTheFallback) {
  BrowserTab page = loaded("https://a.example/");
  ASSERT_TRUE(browser::navigate_tab_to(parts(), page.id, "docs.example").ok());
  view(page).complete_navigation("Docs");
  shell.settle();
  // A later load of that view failing at the connection is just a failure.
  view(page).simulate_load_failure("https://docs.example/", kRefused);
  shell.settle();
  EXPECT_EQ(tab(page.id).target, TabTarget(FailedTarget{"https://docs.example/", LoadFailure::Offline}));
}

TEST_F(TypedNavigation, AnAddressOfAnotherSchemeShowsTheRefusedPage) {
  for (const std::string typed : {"file:///usr/share/doc/node/fs.html", "quorvane-shortcut://token/new-tab"}) {
    SCOPED_TRACE(typed);
    BrowserTab page = loaded("https://a.example/" + typed.substr(0, 4));
    ASSERT_TRUE(browser::navigate_tab_to(parts(), page.id, typed).ok());
    shell.settle();
    // At once, without a load that the engine would have to refuse first.
    BrowserTab now = tab(page.id);
    EXPECT_EQ(now.target, TabTarget(FailedTarget{typed, LoadFailure::Refused}));
    EXPECT_EQ(now.url, typed);
    EXPECT_FALSE(now.loading);
    EXPECT_EQ(shell.sim_content_view(page.label), nullptr);
  }
  EXPECT_TRUE(shell.opened_with_system().empty());

  const std::string file = "file:///usr/share/doc/node/fs.html";
  // A page's own link to a local file is refused without a word: the tab stays on its page.
  BrowserTab other = loaded("https://b.example/");
  EXPECT_EQ(view(other).simulate_navigation_request({file, true, true, false}), platform::NavigationDecision::Deny);
  shell.settle();
  EXPECT_EQ(tab(other.id).target, TabTarget(WebTarget{"https://b.example/"}));
}

TEST_F(TypedNavigation, AnAddressOfAnotherProgramGoesToTheSystemAndTheTabStaysOnItsPage) {
  BrowserTab page = loaded("https://a.example/");
  BrowserTab blank = open("quorvane//newtab");
  struct Case {
    const BrowserTab* tab;
    const char* typed;
    const char* handed;
  };
  const Case cases[] = {
      {&page, "mailto:someone@example.com", "mailto:someone@example.com"},
      {&blank, " TEL:911 ", "tel:911"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    BrowserTab before = tab(c.tab->id);
    auto operations = shell.sim_content_view(c.tab->label) ? view(*c.tab).operations().size() : 0u;
    ASSERT_TRUE(browser::navigate_tab_to(parts(), c.tab->id, c.typed).ok());
    shell.settle();
    EXPECT_EQ(shell.opened_with_system().back(), c.handed);
    BrowserTab now = tab(c.tab->id);
    EXPECT_EQ(now.target, before.target);
    EXPECT_EQ(now.url, before.url);
    EXPECT_EQ(now.history, before.history);
    EXPECT_FALSE(now.loading);
    if (auto* content = shell.sim_content_view(c.tab->label)) {
      EXPECT_EQ(content->operations().size(), operations);  // nothing navigated
    }
  }
  // The New Tab page stays drawn by the chrome: no web view was built for it.
  EXPECT_EQ(shell.sim_content_view(blank.label), nullptr);

  // In a new tab (Alt+Enter): handed over, and no tab opens.
  auto tabs_before = strip().size();
  auto created = browser::create_tab(parts(), "main", std::string("mailto:other@example.com"), std::nullopt);
  shell.settle();
  ASSERT_TRUE(created.ok());
  EXPECT_FALSE(created->has_value());
  EXPECT_EQ(strip().size(), tabs_before);
  EXPECT_EQ(shell.opened_with_system().back(), "mailto:other@example.com");
  EXPECT_EQ(shell.opened_with_system().size(), 3u);
}

TEST_F(TypedNavigation, ANavigationThatBecomesADownloadLeavesTheTabAsItWas) {
  const std::string file = "https://files.example/ok.bin";

  // Typed over a page: the page stays, in the record and in the list; the view is not loaded again.
  BrowserTab page = loaded("https://a.example/");
  ASSERT_TRUE(browser::navigate_tab_to(parts(), page.id, file).ok());
  auto operations = view(page).operations().size();
  view(page).simulate_download_navigation();
  shell.settle();
  BrowserTab now = tab(page.id);
  EXPECT_EQ(now.target, TabTarget(WebTarget{"https://a.example/"}));
  EXPECT_EQ(now.url, "https://a.example/");
  EXPECT_EQ(now.history, std::vector<TabTarget>{WebTarget{"https://a.example/"}});
  EXPECT_EQ(view(page).operations().size(), operations);

  // Typed on the New Tab page: back to that page, drawn by the chrome, without a web view.
  BrowserTab blank = open("quorvane//newtab");
  ASSERT_TRUE(browser::navigate_tab_to(parts(), blank.id, file).ok());
  view(blank).simulate_download_navigation();
  shell.settle();
  EXPECT_EQ(tab(blank.id).target, TabTarget(InternalTarget{InternalRoute::NewTab}));
  EXPECT_EQ(tab(blank.id).history.size(), 1u);
  EXPECT_EQ(shell.sim_content_view(blank.label), nullptr);

  // A tab opened for the download alone closes again.
  BrowserTab only = open(file);
  view(only).simulate_download_navigation();
  shell.settle();
  EXPECT_FALSE(has_tab(only.id));
  EXPECT_TRUE(has_tab(page.id));
}

}  // namespace
}  // namespace qv::page
