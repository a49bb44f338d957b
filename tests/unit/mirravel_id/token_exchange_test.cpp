/*
 * Runs the exchange of an authorization code for a session through the real HTTP client against
 * servers on loopback. The earlier tests call request_session and check how status, body,
 * redirects and time-outs turn into a session or a message. The last two call
 * exchange_authorization_code, which also stores the session and reports to "main", so they settle
 * the shell before looking at results. A server has to be started before its origin is put into
 * the settings, as start() does for the fixture's own server.
 */
#include "mirravel_id/token_exchange.h"

#include <gtest/gtest.h>

#include "fakes/loopback_http_server.h"
#include "sign_in_fixture.h"

namespace qv::mirravel_id {
namespace {

using namespace std::chrono_literals;
using testing::kNow;

// Unreadable means that a success answer does not have the expected JSON shape or types;
// incomplete means that it has, but a needed value is blank or the lifetime is 0. An expires_in of
// -5 is therefore unreadable, and one of 0 incomplete.
constexpr const char* kUnreadable = "Mirravel ID returned an unreadable sign-in response.";
constexpr const char* kIncomplete = "Mirravel ID returned an incomplete sign-in session.";
// The fallback for refusals whose error code is missing, null, unknown or not in JSON at all.
constexpr const char* kGeneric = "Mirravel ID could not complete sign-in. Please try again.";
constexpr const char* kExpiredCode = "This sign-in link expired or could not be verified. Please try again.";
constexpr const char* kUnregistered = "This Quorvane build is not registered with Mirravel ID yet.";
// Used when no response head arrives. Once the head is there, a body that breaks off counts as
// unreadable instead.
constexpr const char* kUnreachable = "Could not reach Mirravel ID. Check your connection and try again.";

// The identity service's token endpoint on loopback, answering with one status and body; the real
// HTTP client talks to it.
class TokenExchange : public testing::SignInTest {
 protected:
  // The real client replaces the scripted one of the base fixture, so http->answer() and
  // http->requests() have no effect on these tests.
  void SetUp() override {
    SignInTest::SetUp();
    services().http = std::make_shared<platform::http::CurlHttpClient>();
    services().request_timeout = 10s;  // a hung exchange fails the test instead of hanging it
  }
  void serve(long status, std::string body, std::string location = "") {
    // Status, body and location are captured by value because the handler runs after serve() has
    // returned. What it saw goes into the fixture's fields, to be read once the exchange is over.
    server.routes().Post("/api/connect/token", [=, this](const httplib::Request& request, httplib::Response& response) {
      seen_body = request.body;
      seen_content_type = request.get_header_value("Content-Type");
      response.status = static_cast<int>(status);
      if (!location.empty()) response.set_header("Location", location);
      response.set_content(body, "application/json");
    });
    start();
  }
  void start() {
    server.start();
    services().settings.identity_address = server.origin();
  }
  // Gives one text for either result, so a table can compare it directly. "stored" only stands for
  // a session that was returned; the credential store is not looked at here.
  std::string outcome() {
    auto session = request_session(services(), "the-code", "the-verifier");
    return session ? "stored" : session.error();
  }

  fakes::LoopbackHttpServer server;
  std::string seen_body, seen_content_type;
};

// Any 2xx status may carry a session, as the row with 201 shows, and unknown keys are ignored. In
// the array form the email needs its place, so ["u"] is unreadable, while the object form may
// leave it out. Blank covers more than ASCII spaces: U+3000 counts too. Error codes are compared
// with their case, so "INVALID_CODE" gets the generic message.
TEST_F(TokenExchange, AnswerTable) {
  struct Case {
    long status;
    std::string body;
    std::string outcome;
  } cases[] = {
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":60,"user":{"id":"u","email":"e@x"}})", "stored"},
      {200, R"({"user":{"id":"u"},"expires_in":60,"extra":{"x":[]},"refresh_token":"r","access_token":"a"})", "stored"},
      {201, R"(["a","r",60,["u",null]])", "stored"},
      {200, "", kUnreadable},
      {200, R"({"access_token":"a","refresh_token":"r","user":{"id":"u"}})", kUnreadable},
      {200, R"({"access_token":"a","access_token":"a","refresh_token":"r","expires_in":60,"user":{"id":"u"}})",
       kUnreadable},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":3600.0,"user":{"id":"u"}})", kUnreadable},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":1e3,"user":{"id":"u"}})", kUnreadable},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":-5,"user":{"id":"u"}})", kUnreadable},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":"60","user":{"id":"u"}})", kUnreadable},
      {200, R"(["a","r",60,["u"]])", kUnreadable},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":0,"user":{"id":"u"}})", kIncomplete},
      {200, R"({"access_token":"  ","refresh_token":"r","expires_in":60,"user":{"id":"u"}})", kIncomplete},
      {200, "{\"access_token\":\"a\",\"refresh_token\":\"\\u3000\",\"expires_in\":60,\"user\":{\"id\":\"u\"}}",
       kIncomplete},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":60,"user":{"id":""}})", kIncomplete},
      {400, R"({"error":"invalid_code"})", kExpiredCode},
      {400, R"({"error":"code_expired"})", kExpiredCode},
      {400, R"({"error":"invalid_code_verifier"})", kExpiredCode},
      {401, R"({"error":"invalid_client"})", kUnregistered},
      {400, R"({"error":"invalid_redirect_uri","error_description":"x"})", kUnregistered},
      {400, R"({"error":"INVALID_CODE"})", kGeneric},
      {400, R"({"error":null})", kGeneric},
      {400, R"({})", kGeneric},
      {500, "<html><body>oops</body></html>", kGeneric},
      {302, R"({"error":"invalid_client"})", kUnregistered},
      {302, R"({"access_token":"a","refresh_token":"r","expires_in":60,"user":{"id":"u"}})", kGeneric},
  };
  for (const auto& c : cases) {
    // A new server for each row, so that requests_seen() counts this row alone.
    fakes::LoopbackHttpServer one;
    one.routes().Post("/api/connect/token", [&](const httplib::Request&, httplib::Response& response) {
      response.status = static_cast<int>(c.status);
      if (c.status == 302) response.set_header("Location", "/elsewhere");
      response.set_content(c.body, "application/json");
    });
    // Would hand out a valid session. If the client followed the redirect, the outcome would be
    // "stored" and the count 2, so both checks below would fail.
    one.routes().Get("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(R"({"access_token":"a","refresh_token":"r","expires_in":60,"user":{"id":"u"}})",
                           "application/json");
    });
    one.start();
    services().settings.identity_address = one.origin();
    EXPECT_EQ(outcome(), c.outcome) << c.status << " " << c.body;
    // For a 302 the body of the redirect itself is judged: a known error code in it still picks
    // its message, but a session in it is not accepted.
    EXPECT_EQ(one.requests_seen(), 1u) << "a redirect is never followed";
  }
}

TEST_F(TokenExchange, SendsTheRequestAsJsonWithTheVerifier) {
  // The largest unsigned 64-bit value as lifetime. Added to kNow without a limit, it would wrap to
  // 1,799,999,999, a session that has already expired.
  serve(200, R"({"access_token":"a","refresh_token":"r","expires_in":18446744073709551615,"user":{"id":"u"}})");
  auto session = request_session(services(), "the-code", "the-verifier");
  ASSERT_TRUE(session.ok()) << session.error();
  EXPECT_EQ(seen_content_type, "application/json");
  EXPECT_EQ(seen_body, R"({"grant_type":"authorization_code","code":"the-code","code_verifier":"the-verifier",)"
                       R"("client_id":"com.brimcastle.quorvane","redirect_uri":"quorvane://auth/callback"})");
  EXPECT_EQ(session->expires_at, UINT64_MAX);  // saturates instead of wrapping
  // An email left out of the answer is kept as absent and written out as null, not dropped from
  // the stored text.
  EXPECT_EQ(session->user.email, std::nullopt);
  EXPECT_EQ(
      write_stored_session(*session),
      R"({"access_token":"a","refresh_token":"r","expires_at":18446744073709551615,"user":{"id":"u","email":null}})");
}

// The server holds back for minutes (until the test ends and stops it) against time-outs of
// seconds at most, so the time-out always ends the exchange, and the time-out of the slow body is long
// enough for its head to arrive however busy the machine is.
constexpr std::chrono::milliseconds kStall = 5min;

// Tells apart the two places where a time-out can strike. Before the head nothing is known of the
// answer, so the service counts as unreachable; after it the service has answered, but with a body
// that cannot be used.
TEST_F(TokenExchange, ASlowHeadIsUnreachableAndASlowBodyIsUnreadable) {
  server.routes().Post("/api/connect/token", [this](const httplib::Request&, httplib::Response& response) {
    server.stall(kStall);
    response.set_content("{}", "application/json");
  });
  server.routes().Post("/slow-body/api/connect/token", [this](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/json", [this](std::size_t offset, httplib::DataSink& sink) {
      // The first call sends the 16 bytes of an unfinished object, so the head and part of the
      // body are on their way. The next call has a larger offset and stalls.
      if (offset == 0) {
        sink.write("{\"access_token\":", 16);
        return true;
      }
      server.stall(kStall);
      sink.done();
      return true;
    });
  });
  start();
  services().request_timeout = 300ms;  // no head comes, however long it is
  EXPECT_EQ(outcome(), kUnreachable);
  services().request_timeout = 5s;
  // The token path is appended to the address, so this prefix leads to the second route on the
  // same server.
  services().settings.identity_address = server.origin() + "/slow-body";
  EXPECT_EQ(outcome(), kUnreadable);
  // Here the connection itself fails, and the message is the same as for a head that does not
  // come.
  services().settings.identity_address = "http://127.0.0.1:1";
  EXPECT_EQ(outcome(), kUnreachable);
}

// Checks the stored text and the report after a full exchange. The lifetime becomes a point in
// time: kNow + 60 is 1,800,000,060.
TEST_F(TokenExchange, TheExchangeStoresTheSessionAndReports) {
  serve(200, R"({"access_token":"a","refresh_token":"r","expires_in":60,"user":{"id":"u","email":"e@x"}})");
  exchange_authorization_code(shell, services(), "c", "v");
  shell.settle();
  EXPECT_EQ(session_text(), R"({"access_token":"a","refresh_token":"r","expires_at":)" + std::to_string(kNow + 60) +
                                R"(,"user":{"id":"u","email":"e@x"}})");
  ASSERT_EQ(auth_results().size(), 1u);
  EXPECT_EQ(auth_results()[0], Json::parse(R"({"success":true,"message":null})"));

  // Without the window "main" the session is stored and nobody is told.
  shell.clear_emitted_events();
  // Removes the first session, so the one found at the end must come from the second exchange.
  store->remove(platform::kMirravelIdCredentialService, platform::kSupabaseSessionUser);
  shell.sim_window("main")->close();
  // Lets the closing of the window take effect before the next exchange begins.
  shell.settle();
  exchange_authorization_code(shell, services(), "c", "v");
  shell.settle();
  EXPECT_TRUE(session_text().has_value());
  EXPECT_TRUE(auth_results().empty());
}

// First the service refuses the code: nothing is written, and the earlier text stays as it was.
// Then the service agrees but the store refuses the write, and the report has to carry that error
// instead of a success.
TEST_F(TokenExchange, AFailedExchangeLeavesTheEarlierSessionInPlace) {
  put_session("earlier");
  serve(400, R"({"error":"invalid_code"})");
  exchange_authorization_code(shell, services(), "c", "v");
  shell.settle();
  EXPECT_EQ(session_text(), "earlier");
  ASSERT_EQ(auth_results().size(), 1u);
  EXPECT_EQ(auth_results()[0]["message"], kExpiredCode);

  store->fail_with("locked");
  shell.clear_emitted_events();
  // A second server, because the route of the fixture's own one goes on answering 400.
  fakes::LoopbackHttpServer good;
  good.routes().Post("/api/connect/token", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"({"access_token":"a","refresh_token":"r","expires_in":60,"user":{"id":"u"}})",
                         "application/json");
  });
  good.start();
  services().settings.identity_address = good.origin();
  exchange_authorization_code(shell, services(), "c", "v");
  shell.settle();
  // The events were cleared above, so this is the report of the second exchange alone: one
  // failure, with no success before it.
  ASSERT_EQ(auth_results().size(), 1u);
  EXPECT_EQ(auth_results()[0]["message"],
            "Could not save the Mirravel ID session to the system credential store: locked");
}

}  // namespace
}  // namespace qv::mirravel_id
