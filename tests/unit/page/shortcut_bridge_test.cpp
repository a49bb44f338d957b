// Keys and the right button inside a page reach the browser as shortcut navigations: which addresses
// are acted on, what reaches the chrome, and what a context intent carries.
#include "page/shortcut_bridge.h"

#include <gtest/gtest.h>

#include <cctype>

#include "browser/tabs_fixture.h"

namespace qv::page {
namespace {

class ShortcutBridgeTest : public browser::testing::TabsTest {
 protected:
  // The navigation a page in `tab` makes to `address`: whether it loads, and the "shortcut" payloads
  // that reached each window since.
  bool navigate(const browser::BrowserTab& tab, const std::string& address) {
    // Events are cleared before each navigation, so shortcuts() reports only what this one sent.
    shell.clear_emitted_events();
    auto* view = shell.sim_content_view(tab.label);
    EXPECT_NE(view, nullptr);
    auto decision = view->simulate_navigation_request(platform::NavigationRequest{address, true, true, false});
    shell.settle();
    // A true result means the page would really load the address. Shortcut addresses must give
    // false whether or not their action is accepted.
    return decision == platform::NavigationDecision::Allow;
  }
  std::vector<std::pair<std::string, Json>> shortcuts() {
    std::vector<std::pair<std::string, Json>> sent;
    for (const auto& event : shell.emitted_events()) {
      if (event.event == "shortcut") sent.emplace_back(event.target, event.payload);
    }
    return sent;
  }
  // The token stands where a host would, and `rest` begins with its own slash, which lets cases
  // pass "//new-tab" or just "/".
  static std::string address(std::string_view token, std::string_view rest) {
    return std::string(kShortcutScheme) + "://" + std::string(token) + std::string(rest);
  }
};

TEST_F(ShortcutBridgeTest, TheTokenIsThirtyTwoHexDigitsAndTheSameForEveryCall) {
  const std::string& token = bridge_token();
  ASSERT_EQ(token.size(), 32u);
  for (char c : token) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(c)) << token;
  // The addresses are compared, not the text: every call returns the same stored string, so
  // scripts filled in earlier keep matching.
  EXPECT_EQ(&bridge_token(), &token);
}

TEST(ShortcutBridgeToken, IsMadeFromTwoKeyedDigests) {
  // Key 00..0f: SipHash-1-3 of 0, then of 1 under the key with its first half one greater.
  crypto::SipKey key{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
  // Each digest is 64 bits and gives 16 hex digits; the two are joined into 32, with the digest of
  // 0 in front.
  EXPECT_EQ(bridge_token_from_key(key), "5cb96f6ba2a4fcfc692970d01b75ceed");
  // The first half wraps to 0 for the second digest.
  EXPECT_EQ(bridge_token_from_key(crypto::SipKey{~0ull, 7}), "ac31e7260bc370a26125837b3bd42859");
}

TEST_F(ShortcutBridgeTest, OnlyTheRightTokenAndAKnownActionReachTheChrome) {
  browser::BrowserTab tab = open("https://a.example/");
  std::string token = bridge_token();
  std::string one_digit_changed = token;
  // The changed digit is still a valid hex digit and the length is the same, so only comparing the
  // value can refuse it.
  one_digit_changed[5] = one_digit_changed[5] == '0' ? '1' : '0';
  std::string capitals = token;
  for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A token made only of decimal digits has no capital form. The altered copy would then equal the
  // real token and be accepted, so that case is added only when there is a letter.
  bool has_letter = capitals != token;

  struct Case {
    std::string address;
    std::vector<std::string> sent;
  };
  // An extra slash in front and a query after the action are tolerated. A slash at the end or
  // capitals make the action unknown, and nothing is sent.
  std::vector<Case> cases = {
      {address(token, "/new-tab"), {"new-tab"}},
      {address(token, "//new-tab"), {"new-tab"}},
      {address(token, "/close-tab?link=x"), {"close-tab"}},
      {address(token, "/toggle-bookmarks-bar"), {"toggle-bookmarks-bar"}},
      {address(one_digit_changed, "/new-tab"), {}},
      {address(token, "/new-tab/"), {}},
      {address(token, "/NEW-TAB"), {}},
      // The browser's pages and the bookmark star, as from the chrome's own keys.
      {address(token, "/bookmark-page"), {"bookmark-page"}},
      {address(token, "/show-history"), {"show-history"}},
      {address(token, "/show-downloads"), {"show-downloads"}},
      {address(token, "/show-settings"), {"show-settings"}},
      // Keys the chrome keeps to itself.
      {address(token, "/home"), {}},
      {address(token, "/jump-tab-1"), {}},
      {address(token, "/"), {}},
      {address(token.substr(1), "/new-tab"), {}},
      {std::string(kShortcutScheme) + ":new-tab", {}},
      // The context intent opens the page menu and never reaches the chrome.
      {address(token, "/context?link=https%3A%2F%2Fb.example%2F"), {}},
  };
  if (has_letter) cases.push_back({address(capitals, "/new-tab"), {}});
  for (const auto& c : cases) {
    // The navigation is refused even when its shortcut is accepted, since the address is a message
    // and not a page.
    EXPECT_FALSE(navigate(tab, c.address)) << c.address;
    std::vector<std::pair<std::string, Json>> expected;
    for (const auto& action : c.sent) expected.emplace_back("main", Json(action));
    EXPECT_EQ(shortcuts(), expected) << c.address;
  }
  // The page never moved.
  EXPECT_EQ(shell.sim_content_view(tab.label)->current_url(), "https://a.example/");
}

TEST_F(ShortcutBridgeTest, EveryActionButContextIsSentToTheTabsWindowAndTheTypingOnesTakeTheKeyboard) {
  browser::BrowserTab tab = open("https://a.example/");
  auto* window = shell.sim_window("main");
  for (std::string_view action : kShortcutActions) {
    // The window's operations pile up over the loop, so the count is taken before and after each
    // action and the difference is compared.
    std::size_t focus_before = std::count(window->operations().begin(), window->operations().end(), "focus_chrome");
    navigate(tab, address(bridge_token(), "/" + std::string(action)));
    std::size_t focus_after = std::count(window->operations().begin(), window->operations().end(), "focus_chrome");
    // Context is the one action handled without the chrome, so the checks on the sent event and on
    // the keyboard do not apply to it.
    if (action == "context") {
      EXPECT_TRUE(shortcuts().empty());
      continue;
    }
    EXPECT_EQ(shortcuts(), (std::vector<std::pair<std::string, Json>>{{"main", Json(std::string(action))}})) << action;
    EXPECT_EQ(focus_after - focus_before, takes_typed_keys(action) ? 1u : 0u) << action;
  }
  // The loop compares takes_typed_keys() with what the window did, and would still pass if both
  // left an action out. Naming these four pins which actions must take the keyboard.
  for (std::string_view typing : {"new-tab", "focus-address", "find", "tab-search"})
    EXPECT_TRUE(takes_typed_keys(typing));
}

TEST_F(ShortcutBridgeTest, AnIntentPostedOnThePageScriptsChannelIsCheckedTheSameWay) {
  browser::BrowserTab tab = open("https://a.example/");
  auto post = [&](const std::string& address) {
    shell.clear_emitted_events();
    // The channel carries JSON text with a kind and a value, and the value is the same address a
    // navigation would use.
    shell.sim_content_view(tab.label)->simulate_page_message(Json{{"kind", "shortcut"}, {"value", address}}.dump());
    shell.settle();
    return shortcuts();
  };
  using Sent = std::vector<std::pair<std::string, Json>>;
  EXPECT_EQ(post(address(bridge_token(), "/find")), (Sent{{"main", Json("find")}}));
  EXPECT_EQ(post(address(bridge_token(), "/Find")), Sent{});
  // The right length with the wrong digits sends nothing. The next case has the right token under
  // another scheme, which is refused too, so a match on the token alone is not enough.
  EXPECT_EQ(post(address(std::string(32, '0'), "/find")), Sent{});
  EXPECT_EQ(post("https://" + bridge_token() + "/find"), Sent{});
  EXPECT_EQ(post(address(bridge_token(), "/context?text=hi")), Sent{});
}

TEST(ContextQuery, KeepsTheLastAcceptableLinkAndTheFirst240CharactersOfASelection) {
  const std::string long_link = "https://a.example/" + std::string(2048 - 18, 'x');
  ASSERT_EQ(long_link.size(), 2048u);
  const std::string many = std::string(300, 'a');
  // A selection is cut by characters: of 250 snowmen 240 stay, which is 720 bytes at three bytes
  // each.
  const std::string snowmen = [] {
    std::string text;
    for (int i = 0; i < 250; ++i) text += "\u2603";
    return text;
  }();
  struct Case {
    std::string query;  // empty: no query at all
    std::optional<std::string> link;
    std::optional<std::string> text;
  };
  // A later value replaces an earlier one only if it is acceptable itself. An overlong link or a
  // blank text leaves the earlier one in place: "text=first&text=+" gives "first", since "+"
  // decodes to a space. Accepted text keeps its outer spaces.
  const std::vector<Case> cases = {
      {"", std::nullopt, std::nullopt},
      {"link=" + long_link, long_link, std::nullopt},
      {"link=" + long_link + "y", std::nullopt, std::nullopt},
      {"link=https%3A%2F%2Fa.example%2F&link=" + long_link + "y", "https://a.example/", std::nullopt},
      {"link=https%3A%2F%2Fa.example%2F&link=https%3A%2F%2Fb.example%2F", "https://b.example/", std::nullopt},
      {"text=%20%20%20", std::nullopt, std::nullopt},
      {"text=" + many, std::nullopt, std::string(240, 'a')},
      {"text=" + snowmen, std::nullopt, snowmen.substr(0, 240 * 3)},
      {"text=%20a%20word%20", std::nullopt, " a word "},
      {"text=one+two", std::nullopt, "one two"},
      {"text=first&text=+&other=x", std::nullopt, "first"},
      {"&&text=%E2%98%83&", std::nullopt, "\u2603"},
  };
  for (const auto& c : cases) {
    // The host here is "t" and not a token: parse_context_query() reads only the query, and the
    // token is checked before it comes into play.
    std::string address = "quorvane-shortcut://t/context" + (c.query.empty() ? "" : "?" + c.query);
    auto url = url::parse(address);
    ASSERT_TRUE(url) << address;
    auto request = parse_context_query("window-2", "tab-7", *url);
    EXPECT_EQ(request.window_label, "window-2");
    EXPECT_EQ(request.tab_label, "tab-7");
    EXPECT_EQ(request.link, c.link) << c.query;
    EXPECT_EQ(request.text, c.text) << c.query;
  }
}

}  // namespace
}  // namespace qv::page
