/*
 * Delivers hand-written links to run_auth_callback and checks what each one leaves behind: the
 * reported messages, the pending entry in the credential store, the requests sent and whether
 * "main" is visible. The fixture stores a pending sign-in before each test, deliver() runs a link
 * to its end, and messages() turns the reports into a list to compare. Together the tests fix an
 * order of checks: a pending entry is looked for before repeated names are reported, and the state
 * is matched before a returned error is believed. Events pile up in the shell, so tests that
 * deliver several links clear them in between, unless they compare the whole sequence.
 */
#include <gtest/gtest.h>

#include "mirravel_id/auth_callback.h"
#include "mirravel_id/session.h"
#include "sign_in_fixture.h"

namespace qv::mirravel_id {
namespace {

using testing::kNow;

constexpr const char* kState = "state-of-the-pending-sign-in";
// A complete answer, so an accepted link ends in a stored session. With the clock at kNow, its
// 3600 seconds give an expires_at of 1,800,003,600.
constexpr const char* kTokenAnswer =
    R"({"access_token":"at","refresh_token":"rt","expires_in":3600,"user":{"id":"u1","email":"a@example.com"}})";

class AuthCallback : public testing::SignInTest {
 protected:
  // The base comes first because it creates "main" and registers the services that deliver() uses.
  // Tests that need no pending entry, or another one, remove or overwrite this one.
  void SetUp() override {
    SignInTest::SetUp();
    put_pending(pending);
  }
  // Runs the callback task for `link` to its end, the exchange it starts included.
  void deliver(const std::string& link) {
    run_auth_callback(shell, services(), link);
    shell.settle();
  }
  // A null message marks a successful report and is turned into "success". Comparing the whole
  // list also checks the number of reports, so a doubled or lost one fails the test.
  std::vector<std::string> messages() {
    std::vector<std::string> texts;
    for (const auto& payload : auth_results())
      texts.push_back(payload["message"].is_null() ? "success" : payload["message"].get<std::string>());
    return texts;
  }
  // The query goes in as written, without escaping, so a test can pass repeated names or percent
  // escapes straight to the parser.
  static std::string link(const std::string& query) { return "quorvane://auth/callback?" + query; }

  PendingLogin pending{"the-verifier", kState, kNow};
};

// Each rejected row departs from an accepted link in one respect: path, port, user info, fragment,
// letter case, scheme, slashes or length. Host and path are compared with their case, while the
// scheme may come in capitals.
TEST_F(AuthCallback, OnlyTheExactCallbackLinkIsHandled) {
  const std::string good_query = std::string("state=") + kState + "&code=c";
  // Fills the link up to the length limit. The link with an empty pad is 71 bytes long (25 up to
  // the question mark, 41 for good_query, 5 for "&pad="), so the padding is 8,121 bytes; one more
  // "x" makes the link too long.
  const std::string padding_8192 = link(good_query + "&pad=").size() <= 8192
                                       ? std::string(8192 - link(good_query + "&pad=").size(), 'x')
                                       : std::string();
  struct Case {
    std::string link;
    bool handled;
  } cases[] = {
      {"quorvane://auth/callback/?" + good_query, false},
      {"quorvane://auth:8080/callback?" + good_query, false},
      {"quorvane://user@auth/callback?" + good_query, false},
      {"quorvane://user:pw@auth/callback?" + good_query, false},
      {link(good_query) + "#fragment", false},
      {"quorvane://AUTH/callback?" + good_query, false},
      {"quorvane://auth/Callback?" + good_query, false},
      {"quorvane:auth/callback?" + good_query, false},
      {"https://auth/callback?" + good_query, false},
      {link(good_query + "&pad=" + padding_8192 + "x"), false},  // 8,193 bytes
      {link(good_query + "&pad=" + padding_8192), true},         // 8,192 bytes
      {"QUORVANE://auth/callback?" + good_query, true},          // the parser lower-cases the scheme
  };
  for (const auto& c : cases) {
    // A handled link consumes the entry, so each row needs a fresh one.
    put_pending(pending);
    shell.clear_emitted_events();
    // A rejected link sends no request and leaves its answer in the queue. That does not disturb
    // later rows, since all the queued answers are equal.
    http->answer(200, kTokenAnswer);
    deliver(c.link);
    // The two checks go together: a handled link reports and uses up the entry, a rejected one
    // does neither.
    EXPECT_EQ(!auth_results().empty(), c.handled) << c.link;
    EXPECT_EQ(!pending_text().has_value(), c.handled) << c.link;
  }
}

// A repeated name makes the whole query ambiguous, even one the sign-in does not use, such as "x".
// Names are compared after decoding: "st%61te" is "state", because %61 is "a". The entry stays, so
// the genuine answer can still arrive.
TEST_F(AuthCallback, RepeatedNamesAreAmbiguousAndTouchNothing) {
  for (const std::string& query : {std::string("state=") + kState + "&state=" + kState + "&code=c",
                                   std::string("state=") + kState + "&code=c&x=1&x=2",
                                   std::string("state=") + kState + "&code=c&st%61te=" + kState}) {
    shell.clear_emitted_events();
    deliver(link(query));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Mirravel ID returned an ambiguous sign-in response. Please try again."})
        << query;
    EXPECT_TRUE(pending_text().has_value());
  }
  EXPECT_TRUE(http->requests().empty());
}

// The entry is used up once the state matches and no error is given, whether the sign-in then
// succeeds, has expired or lacks a code. A wrong state or a returned error keeps it, so such a
// link cannot end a sign-in that is still under way.
TEST_F(AuthCallback, ConsumeTable) {
  const std::string kExpired = "This sign-in request has expired. Please try again.";
  const std::string kInvalid = "Mirravel ID returned an invalid sign-in response. Please start again.";
  struct Case {
    const char* what;
    // The age is the clock minus this value, and 600 seconds is the last accepted age. A start of
    // kNow + 1000 lies in the future, where a plain unsigned subtraction would wrap to a huge age;
    // it has to count as 0.
    std::optional<std::uint64_t> started_at;  // none: no pending entry
    std::string query;
    std::string message;
    bool entry_kept;
  } cases[] = {
      {"age 600 accepted", kNow - 600, std::string("state=") + kState + "&code=c", "success", false},
      {"age 601 expired", kNow - 601, std::string("state=") + kState + "&code=c", kExpired, false},
      {"future start counts as age 0", kNow + 1000, std::string("state=") + kState + "&code=c", "success", false},
      {"wrong state", kNow, "state=other&code=c", kInvalid, true},
      {"no state", kNow, "code=c", kInvalid, true},
      {"state one byte short", kNow, std::string("state=") + std::string(kState).substr(1) + "&code=c", kInvalid, true},
      {"escaped state name", kNow, std::string("st%61te=") + kState + "&code=c", "success", false},
      {"access denied keeps the entry", kNow, std::string("state=") + kState + "&error=access_denied",
       "Sign-in was cancelled. You can try again when ready.", true},
      {"other error", kNow, std::string("state=") + kState + "&error=server_error",
       "Mirravel ID could not complete sign-in. Please try again.", true},
      {"error with a wrong state", kNow, "state=other&error=access_denied", kInvalid, true},
      {"empty code ends the sign-in", kNow, std::string("state=") + kState + "&code=",
       "Mirravel ID did not return an authorization code. Please try again.", false},
      {"no code", kNow, std::string("state=") + kState,
       "Mirravel ID did not return an authorization code. Please try again.", false},
  };
  for (const auto& c : cases) {
    // Clears what SetUp or a row with entry_kept left behind, so no row depends on the one before.
    store->remove(platform::kMirravelIdCredentialService, platform::kPendingPkceUser);
    if (c.started_at) put_pending({"the-verifier", kState, *c.started_at});
    shell.clear_emitted_events();
    // Only the rows that expect an exchange queue an answer. If another row started one, the HTTP
    // double would report a failure and the message would differ.
    if (c.message == "success") http->answer(200, kTokenAnswer);
    deliver(link(c.query));
    EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(pending_text().has_value(), c.entry_kept) << c.what;
  }
  // Stands after the table because the store fails from here on. A store that cannot be read has
  // its own message, different from that of a missing or malformed entry.
  store->fail_with("no bus");
  shell.clear_emitted_events();
  deliver(link(std::string("state=") + kState + "&code=c"));
  EXPECT_EQ(messages(), std::vector<std::string>{"Could not read secure sign-in state: no bus"});
}

TEST_F(AuthCallback, WithNoSignInPendingACallbackIsDroppedQuietly) {
  // Any page can fire the callback as often as it likes: none of these may report or raise "main".
  store->remove(platform::kMirravelIdCredentialService, platform::kPendingPkceUser);
  // Hidden first, because a report would show the window again, and that is what the loop checks
  // for.
  shell.window("main")->hide();
  for (const std::string& query :
       {std::string("state=") + kState + "&code=c", std::string("state=x&error=access_denied"), std::string(""),
        std::string("state=a&state=a&code=c")}) {
    // The last query repeats a name and is still dropped without a report, which shows that the
    // missing entry is noticed before the ambiguity.
    shell.clear_emitted_events();
    deliver(link(query));
    EXPECT_TRUE(auth_results().empty()) << query;
    EXPECT_FALSE(shell.window("main")->is_visible()) << query;
  }
  EXPECT_TRUE(http->requests().empty());
}

// Malformed text is reported, unlike a missing entry, and is left in the store exactly as it was.
TEST_F(AuthCallback, AnUnreadablePendingEntryStays) {
  ASSERT_TRUE(store->set(platform::kMirravelIdCredentialService, platform::kPendingPkceUser, "{not json").ok());
  deliver(link(std::string("state=") + kState + "&code=c"));
  EXPECT_EQ(messages(), std::vector<std::string>{"The pending sign-in state is unreadable. Please start again."});
  EXPECT_EQ(pending_text(), "{not json");
}

TEST_F(AuthCallback, AcceptedLinkExchangesTheCodeWithTheStoredVerifierOnce) {
  http->answer(200, kTokenAnswer);
  // The code stands before the state, as the order of the pairs does not matter. Form decoding
  // turns "+" into a space and "%21" into "!", so the request must carry "the code!".
  const std::string accepted = link(std::string("code=the+code%21&state=") + kState);
  deliver(accepted);
  ASSERT_EQ(http->requests().size(), 1u);
  // A copy, because requests() returns a temporary vector and a reference to its element would
  // dangle.
  const auto request = http->requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "https://id.example/api/connect/token");
  EXPECT_EQ(request.body, R"({"grant_type":"authorization_code","code":"the code!","code_verifier":"the-verifier",)"
                          R"("client_id":"com.brimcastle.quorvane","redirect_uri":"quorvane://auth/callback"})");
  EXPECT_EQ(messages(), std::vector<std::string>{"success"});
  auto session = read_stored_session(session_text().value_or(""));
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(session->expires_at, kNow + 3600);
  // Every report shows and focuses "main".
  EXPECT_TRUE(shell.window("main")->is_visible());

  // The same link again: the pending sign-in is gone, so the link is nobody's answer.
  shell.clear_emitted_events();
  deliver(accepted);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(http->requests().size(), 1u);
}

// The refusal keeps the entry, so a later code with the same state still finds its verifier.
// Events are not cleared in between, which lets the final list show both reports in order.
TEST_F(AuthCallback, AccessDeniedThenACodeWithTheSameStateStillCompletes) {
  deliver(link(std::string("state=") + kState + "&error=access_denied"));
  http->answer(200, kTokenAnswer);
  deliver(link(std::string("state=") + kState + "&code=c"));
  EXPECT_EQ(messages(), (std::vector<std::string>{"Sign-in was cancelled. You can try again when ready.", "success"}));
}

// The fragment goes as well as the query, so the authorization code does not appear in the
// acknowledged text.
TEST_F(AuthCallback, HandledLinksAreAcknowledgedWithoutTheirQuery) {
  EXPECT_EQ(link_without_query("quorvane://auth/callback?code=secret#x"), "quorvane://auth/callback");
}

}  // namespace
}  // namespace qv::mirravel_id
