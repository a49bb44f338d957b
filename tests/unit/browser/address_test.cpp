/*
 * Follows typed text on its way to a tab. parse_address sorts it into one kind of address,
 * resolve_address turns that and the chosen search engine into what the tab shows, and
 * target_address and default_tab_title give the address and title for the result. Two side
 * questions are answered from the parsed address alone: whether a plain http address may be tried
 * instead, and whether the system should get the address. The main classification cases come from
 * a JSON table, compared as short strings.
 */
#include "browser/address.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace qv::browser {
namespace {

using store::SearchEngine;

// One line per classification, so a table can say what it expects.
std::string describe(const ParsedAddress& parsed) {
  // A variant holds one alternative at a time, so the order of these checks does not matter; what
  // remains after them is blank input. The "(guessed)" mark tells an address whose scheme was
  // filled in from one where it was typed.
  if (const auto* url = std::get_if<UrlAddress>(&parsed))
    return "url " + url->url.href() + (url->scheme_guessed ? " (guessed)" : "");
  if (const auto* search = std::get_if<SearchAddress>(&parsed)) return "search " + search->text;
  if (const auto* internal = std::get_if<InternalTarget>(&parsed))
    return "internal " + std::string(route_word(internal->route));
  if (const auto* not_found = std::get_if<NotFoundTarget>(&parsed)) return "notfound " + not_found->route;
  return "empty";
}

// The cases are shared with the chrome's reading of typed text (its tests read the same file).
nlohmann::json typed_address_cases() {
  // The two literals are joined by the compiler, so QV_SOURCE_DIR has to be defined as a string
  // literal, without a slash at its end.
  const char* path = QV_SOURCE_DIR "/tests/unit/browser/data/typed_addresses.json";
  std::ifstream file(path);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path;
    // An empty array lets the caller's loop end normally, so the missing file is reported as a
    // test failure and not as an exception.
    return nlohmann::json::array();
  }
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(text.str())["cases"];
}

TEST(ParseAddress, ClassifiesTypedTextAsTheSharedTableSays) {
  int checked = 0;
  for (const auto& c : typed_address_cases()) {
    if (!c.contains("text")) continue;  // a note between the cases
    std::string text = c["text"];
    EXPECT_EQ(describe(parse_address(text)), c["expect"].get<std::string>()) << "text: [" << text << "]";
    ++checked;
  }
  // Without this, a table that is empty or holds only notes would pass with nothing compared.
  EXPECT_GT(checked, 0);
}

TEST(HttpFallback, OnlyAGuessedHttpsAddressHasOne) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"127.0.0.1:8765/fs.html", "http://127.0.0.1:8765/fs.html"},
      {"example.com:80/x?q#f", "http://example.com/x?q#f"},  // http's own port is dropped
      {"docs.example", "http://docs.example/"},
      {"https://docs.example", std::nullopt},
      {"http://docs.example", std::nullopt},
      {"file:///tmp/a.html", std::nullopt},
      {"two words.example", std::nullopt},
      {"quorvane//history", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(http_fallback_of(parse_address(c.text)), c.expected) << c.text;
}

TEST(ResolveAddress, SearchPhraseBecomesTheEnginesQueryAddress) {
  // The typed plus has to become %2B, because a bare plus in a query is commonly read as a blank.
  // Blanks become %20, and the two UTF-8 bytes of the last letter are escaped one by one as
  // %C3%A9.
  auto target = resolve_address(parse_address("A+B & caf\xC3\xA9"), SearchEngine::Google);
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(*target, TabTarget(WebTarget{"https://www.google.com/search?q=A%2BB%20%26%20caf%C3%A9"}));
}

TEST(ResolveAddress, EachEngineHasItsPath) {
  struct Case {
    SearchEngine engine;
    const char* expected;
  };
  // DuckDuckGo takes the query on its root path, the other three under /search; all four name the
  // parameter "q".
  for (const Case& c : {Case{SearchEngine::Google, "https://www.google.com/search?q=a%20b"},
                        Case{SearchEngine::DuckDuckGo, "https://duckduckgo.com/?q=a%20b"},
                        Case{SearchEngine::Bing, "https://www.bing.com/search?q=a%20b"},
                        Case{SearchEngine::Brave, "https://search.brave.com/search?q=a%20b"}}) {
    auto url = search_url("a b", c.engine);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), c.expected);
  }
}

TEST(ResolveAddress, HostComesFromTheGivenHosts) {
  // Only one host is replaced. The path /search still comes from the engine, so a host is given
  // without scheme or path. The marks in "-._~x" are unreserved in URLs and stay unescaped.
  SearchHosts hosts;
  hosts.brave = "search.example.org";
  auto url = search_url("-._~x", SearchEngine::Brave, hosts);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->href(), "https://search.example.org/search?q=-._~x");
}

TEST(ResolveAddress, CarriesInternalAndNotFoundAndGivesNothingForBlank) {
  // A page of the browser itself does not depend on the search engine. An unknown word keeps its
  // text, "nope", so the page shown can name it, and blank text gives no target at all.
  EXPECT_EQ(resolve_address(parse_address("quorvane//history"), SearchEngine::Bing),
            TabTarget(InternalTarget{InternalRoute::History}));
  EXPECT_EQ(resolve_address(parse_address("quorvane//nope"), SearchEngine::Bing), TabTarget(NotFoundTarget{"nope"}));
  EXPECT_EQ(resolve_address(parse_address("   "), SearchEngine::Bing), std::nullopt);
}

// Being refused by the tab and being handed to the system are separate answers. Mail and telephone
// addresses get both; a local file or the shortcut scheme is refused and goes nowhere else;
// about:blank loads like a web page.
TEST(ResolveAddress, AnAddressNoTabLoadsShowsTheRefusedPageAndOnlyAnotherProgramsGoesToTheSystem) {
  struct Case {
    const char* text;
    TabTarget target;
    // Holds the address the system should open, or nothing when it must not be passed on.
    // "TEL:911" comes back as "tel:911" because parsing lowers the scheme.
    std::optional<std::string> system;
  };
  const Case cases[] = {
      {"mailto:someone@example.com", FailedTarget{"mailto:someone@example.com", LoadFailure::Refused},
       "mailto:someone@example.com"},
      {"TEL:911", FailedTarget{"tel:911", LoadFailure::Refused}, "tel:911"},
      {"file:///etc/passwd", FailedTarget{"file:///etc/passwd", LoadFailure::Refused}, std::nullopt},
      {"quorvane-shortcut://token/new-tab", FailedTarget{"quorvane-shortcut://token/new-tab", LoadFailure::Refused},
       std::nullopt},
      {"about:blank", WebTarget{"about:blank"}, std::nullopt},
      {"example.com", WebTarget{"https://example.com/"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Both questions are asked of the same parsed address, so the system's answer does not depend
    // on the target the tab ended up with.
    ParsedAddress parsed = parse_address(c.text);
    EXPECT_EQ(resolve_address(parsed, SearchEngine::Google), c.target) << c.text;
    EXPECT_EQ(system_address_of(parsed), c.system) << c.text;
  }
}

TEST(AddressLength, TheLimitItselfIsAllowed) {
  // The function answers an error or nothing, so false means accepted. The limit is inclusive:
  // kMaxAddressBytes passes and one byte more is refused.
  EXPECT_FALSE(address_length_error(std::string(kMaxAddressBytes, 'a')));
  EXPECT_TRUE(address_length_error(std::string(kMaxAddressBytes + 1, 'a')));
}

TEST(TargetAddress, WritesInternalFormsWithoutColon) {
  // The form without a colon is the one parse_address reads back as an internal page. A failed
  // target gives the address that could not be loaded, so that address is not lost behind the
  // error page.
  EXPECT_EQ(target_address(InternalTarget{InternalRoute::NewTab}), "quorvane//newtab");
  EXPECT_EQ(target_address(NotFoundTarget{"foo"}), "quorvane//foo");
  EXPECT_EQ(target_address(WebTarget{"https://a.example/"}), "https://a.example/");
  EXPECT_EQ(target_address(FailedTarget{"https://down.example/", LoadFailure::Offline}), "https://down.example/");
}

TEST(InternalRoutes, EveryWordReadsBackAsItsRoute) {
  // Walks the list of routes itself, so a route added there is covered without a change here. It
  // fails when route_word gives a word that parse_address does not read as the same route.
  for (InternalRoute route : kInternalRoutes) {
    std::string word(route_word(route));
    EXPECT_EQ(describe(parse_address("quorvane//" + word)), "internal " + word);
  }
}

TEST(DefaultTabTitle, NamesRoutesAndLeavesWebPagesToTheirAddress) {
  EXPECT_EQ(default_tab_title(InternalTarget{InternalRoute::NewTab}), "New Tab");
  EXPECT_EQ(default_tab_title(InternalTarget{InternalRoute::Account}), "Mirravel ID");
  EXPECT_EQ(default_tab_title(InternalTarget{InternalRoute::ViewSource}), "Page Source");
  EXPECT_EQ(default_tab_title(InternalTarget{InternalRoute::WhatsNew}), "What's New");
  EXPECT_EQ(default_tab_title(NotFoundTarget{"x"}), "Page not found");
  EXPECT_EQ(default_tab_title(FailedTarget{"https://a/", LoadFailure::Crashed}), "Could not load");
  // No value, as opposed to an empty title, tells the caller that a web page has no fixed title.
  EXPECT_EQ(default_tab_title(WebTarget{"https://a/"}), std::nullopt);
}

}  // namespace
}  // namespace qv::browser
