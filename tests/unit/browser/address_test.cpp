#include "browser/address.h"

#include <gtest/gtest.h>

#include "support/case_names.h"

namespace qv::browser {
namespace {

using store::SearchEngine;

// One line per classification, so a table can say what it expects.
std::string describe(const ParsedAddress& parsed) {
  if (const auto* url = std::get_if<UrlAddress>(&parsed))
    return "url " + url->url.href() + (url->scheme_guessed ? " (guessed)" : "");
  if (const auto* search = std::get_if<SearchAddress>(&parsed)) return "search " + search->text;
  if (const auto* internal = std::get_if<InternalTarget>(&parsed))
    return "internal " + std::string(route_word(internal->route));
  if (const auto* not_found = std::get_if<NotFoundTarget>(&parsed)) return "notfound " + not_found->route;
  return "empty";
}

struct AddressCase {
  const char* text;
  const char* expected;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.text)); }

class ParseAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ParseAddress, ClassifiesTheText) {
  EXPECT_EQ(describe(parse_address(GetParam().text)), GetParam().expected) << "text: [" << GetParam().text << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseAddress,
    ::testing::Values(
        // Internal addresses: the word in any case, then "//", ":" or "://"; the route ends at # / ?.
        AddressCase{"  QUORVANE://History?x=1  ", "internal history"},
        AddressCase{"quorvane:settings", "internal settings"}, AddressCase{"quorvane//newtab", "internal newtab"},
        AddressCase{"QuorVane//WhatsNew#latest", "internal whatsnew"},
        AddressCase{"quorvane://account", "internal account"}, AddressCase{"quorvane//", "notfound "},
        AddressCase{"quorvane:", "notfound "}, AddressCase{"quorvane//Foo/bar", "notfound foo"},
        // The word alone, or the word run on into more letters, is not internal.
        AddressCase{"quorvane", "search quorvane"}, AddressCase{"quorvanes//newtab", "search quorvanes//newtab"},
        // Web addresses, and dotted words taken as https.
        AddressCase{"https://example.com", "url https://example.com/"}, AddressCase{"http://a", "url http://a/"},
        AddressCase{"a.b", "url https://a.b/ (guessed)"},
        AddressCase{"\xC2\xA0"
                    "example.com/x\xE2\x80\x83",
                    "url https://example.com/x (guessed)"},
        // A host and a port read as a scheme and a path by the URL rules; a person means the host.
        AddressCase{"127.0.0.1:8765/fs.html", "url https://127.0.0.1:8765/fs.html (guessed)"},
        AddressCase{"localhost:8765/fs.html", "url https://localhost:8765/fs.html (guessed)"},
        AddressCase{"example.com:81", "url https://example.com:81/ (guessed)"},
        // An address of another scheme stays as it is, never garbled into an https address.
        AddressCase{"file:///usr/share/doc/node/fs.html", "url file:///usr/share/doc/node/fs.html"},
        AddressCase{"ftp://files.example/f.txt", "url ftp://files.example/f.txt"},
        AddressCase{"mailto:a@b.example", "url mailto:a@b.example"},
        // Without a dot or slashes a scheme-like word is still a search; a script address is never loaded.
        AddressCase{"define:word", "search define:word"},
        AddressCase{"javascript:alert(document.cookie)", "search javascript:alert(document.cookie)"},
        // The http prefix is case-sensitive: capitals go the way of any other text.
        AddressCase{"HTTP://Example", "search HTTP://Example"},
        // An address that does not parse falls back to a search.
        AddressCase{"https://", "search https://"}, AddressCase{"http://exa mple.com", "search http://exa mple.com"},
        // Searches: a space anywhere, or no dot.
        AddressCase{"a .b", "search a .b"}, AddressCase{"hello", "search hello"},
        AddressCase{" A+B & caf\xC3\xA9 ", "search A+B & caf\xC3\xA9"},
        // Blank: nothing at all, also with non-ASCII white space.
        AddressCase{"", "empty"}, AddressCase{" \t\n\xE3\x80\x80 ", "empty"}),
    qv::testing::CaseNameFromPrint{});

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
  auto target = resolve_address(parse_address("A+B & caf\xC3\xA9"), SearchEngine::Google);
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(*target, TabTarget(WebTarget{"https://www.google.com/search?q=A%2BB%20%26%20caf%C3%A9"}));
}

TEST(ResolveAddress, EachEngineHasItsPath) {
  struct Case {
    SearchEngine engine;
    const char* expected;
  };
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
  SearchHosts hosts;
  hosts.brave = "search.example.org";
  auto url = search_url("-._~x", SearchEngine::Brave, hosts);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->href(), "https://search.example.org/search?q=-._~x");
}

TEST(ResolveAddress, CarriesInternalAndNotFoundAndGivesNothingForBlank) {
  EXPECT_EQ(resolve_address(parse_address("quorvane//history"), SearchEngine::Bing),
            TabTarget(InternalTarget{InternalRoute::History}));
  EXPECT_EQ(resolve_address(parse_address("quorvane//nope"), SearchEngine::Bing), TabTarget(NotFoundTarget{"nope"}));
  EXPECT_EQ(resolve_address(parse_address("   "), SearchEngine::Bing), std::nullopt);
}

TEST(AddressLength, TheLimitItselfIsAllowed) {
  EXPECT_FALSE(address_length_error(std::string(kMaxAddressBytes, 'a')));
  EXPECT_TRUE(address_length_error(std::string(kMaxAddressBytes + 1, 'a')));
}

TEST(TargetAddress, WritesInternalFormsWithoutColon) {
  EXPECT_EQ(target_address(InternalTarget{InternalRoute::NewTab}), "quorvane//newtab");
  EXPECT_EQ(target_address(NotFoundTarget{"foo"}), "quorvane//foo");
  EXPECT_EQ(target_address(WebTarget{"https://a.example/"}), "https://a.example/");
  EXPECT_EQ(target_address(FailedTarget{"https://down.example/", LoadFailure::Offline}), "https://down.example/");
}

TEST(InternalRoutes, EveryWordReadsBackAsItsRoute) {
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
  EXPECT_EQ(default_tab_title(WebTarget{"https://a/"}), std::nullopt);
}

}  // namespace
}  // namespace qv::browser
