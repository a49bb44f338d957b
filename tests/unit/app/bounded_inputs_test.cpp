// Values from the chrome that would cost memory or upset the window are refused with a clear answer,
// and change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/address.h"
#include "permissions/permission_fixture.h"

namespace qv::app {
namespace {

using qv::testing::CommandAnswer;

class BoundedInputs : public permissions::testing::PermissionTest {};

TEST_F(BoundedInputs, OversizedValuesAreRefusedAndChangeNothing) {
  // The prefix is 18 bytes, so with a limit of 2097152 this address has 2097170, the size the
  // refusal must report.
  const std::string too_long = "https://a.example/" + std::string(browser::kMaxAddressBytes, 'a');
  const std::string refusal = "address too long: " + std::to_string(too_long.size()) + " bytes (at most 2097152)";
  struct Case {
    std::string command;
    Json args;
    std::string answer;
  };
  // No bookmark with id 1 exists here, as the empty list checked below shows, so that case also
  // expects the length to be reported rather than the missing bookmark. The height 720.5 is half a
  // unit over the limit and must not be rounded down to fit.
  const std::vector<Case> cases = {
      {"set_homepage", Json{{"homepage", too_long}}, refusal},
      {"add_bookmark", Json{{"url", too_long}, {"title", "T"}}, refusal},
      {"set_bookmark_url", Json{{"id", 1u}, {"url", too_long}}, refusal},
      // The sim window's inner height is 720.
      {"set_chrome_height", Json{{"height", 32768}}, "the chrome height 32768.0 is outside the window (at most 720)"},
      {"set_chrome_height", Json{{"height", 720.5}}, "the chrome height 720.5 is outside the window (at most 720)"},
  };
  for (const Case& c : cases) {
    CommandAnswer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command;
    EXPECT_EQ(answer.value, c.answer) << c.command;
  }
  // The refused commands must leave no trace: no homepage, no bookmark and no stored chrome
  // height.
  EXPECT_FALSE(ok("get_browser_settings")["homepage"].is_string());
  EXPECT_EQ(ok("get_bookmarks"), Json::array());
  EXPECT_EQ(state.windows.with([](std::vector<browser::BrowserWindow>& windows) {
    return browser::window_record(windows, "main").chrome_height;
  }),
            std::nullopt);

  // The largest values still in bounds are taken.
  const std::string longest = "https://a.example/" + std::string(browser::kMaxAddressBytes - 18, 'a');
  // Prefix and padding add up to exactly kMaxAddressBytes (18 + limit - 18), so the limit itself
  // is allowed.
  EXPECT_EQ(ok("set_homepage", Json{{"homepage", longest}})["homepage"], longest);
  EXPECT_EQ(ok("set_chrome_height", Json{{"height", 720}}), nullptr);
}

TEST_F(BoundedInputs, SiteDecisionsOfUnknownKindsOrHostsLongerThanDnsAllowsAnswerAnEmptyList) {
  // Three labels of 63, one of 61 and three dots make 189 + 61 + 3 = 253. Adding "x" below gives
  // 254 with a last label of 62, still within the 63 allowed for a label, so that case tests the
  // total length alone.
  const std::string longest_host = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') +
                                   "." + std::string(61, 'd');  // 253 bytes
  struct Case {
    std::string origin;
    std::string kind;
    bool stored;
  };
  const std::vector<Case> cases = {
      {"https://a.example", "no-such-kind", false},
      {"https://" + longest_host + "x", "camera", false},
      {"https://" + std::string(100'000, 'h') + ".example", "camera", false},
      {"https://" + longest_host, "camera", true},
  };
  for (const Case& c : cases) {
    CommandAnswer answer =
        call("set_site_permission", Json{{"origin", c.origin}, {"kind", c.kind}, {"state", "block"}});
    // Unlike the oversized values above, a decision that is not stored still succeeds; the empty
    // answer is what tells it apart.
    ASSERT_TRUE(answer.ok) << c.origin.size() << " " << c.kind;
    EXPECT_EQ(answer.value.empty(), !c.stored) << c.origin.size() << " " << c.kind;
  }
  // Only the last case is stored, so one site remains.
  EXPECT_EQ(ok("permission_sites").size(), 1u);
}

}  // namespace
}  // namespace qv::app
