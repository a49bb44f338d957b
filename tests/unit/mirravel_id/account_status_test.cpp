/*
 * Covers what the account status reports from a stored session and how the profile behind it is
 * fetched. The status path reads the credential store, checks the expiry against the clock and
 * then looks up the profile, which takes a second request if the row names an organization. Most
 * tests queue answers on a fake client and compare the result as compact text, so member order
 * counts. The last one uses the real client against loopback servers to check redirects.
 */
#include "mirravel_id/account_status.h"

#include <gtest/gtest.h>

#include "fakes/loopback_http_server.h"
#include "mirravel_id/profile_lookup.h"
#include "sign_in_fixture.h"

namespace qv::mirravel_id {
namespace {

using namespace std::chrono_literals;
using testing::kNow;

// The email is inserted as raw JSON, so it has to bring its own quotes, as the default does.
std::string session_json(std::uint64_t expires_at, const char* email = R"("e@x")") {
  return R"({"access_token":"the-token","refresh_token":"r","expires_at":)" + std::to_string(expires_at) +
         R"(,"user":{"id":"user-1","email":)" + email + "}}";
}

// The row has a role but no organization, so the expected profile shows a null role. Its null
// deactivated value is read as false.
constexpr const char* kProfileRow =
    R"([{"display_name":"Ada","avatar_url":null,"country":"NL","tov_plus":true,"deactivated":null,"organization":null,"org_role":"admin"}])";

class AccountStatus : public testing::SignInTest {
 protected:
  // Puts success and failure into one string, with errors marked by a prefix, so that a single
  // table column can hold either.
  std::string answer() {
    auto status = account_status(services());
    return status ? to_compact_text(*status) : "error: " + status.error();
  }
};

// Each case pairs the status with whether the stored session survives. It is removed when it has
// expired or the account is deactivated, but an unreadable entry, a refused token or a failed
// organization lookup leaves it in place.
TEST_F(AccountStatus, StatusTable) {
  const std::string kSignedOut = R"({"signedIn":false,"userId":null,"email":null,"expiresAt":null,"profile":null})";
  const std::string kAdaProfile =
      R"({"displayName":"Ada","avatarUrl":null,"country":"NL","tovPlus":true,"deactivated":false,)"
      R"("organizationName":null,"organizationLogoUrl":null,"role":null,"organizationId":null})";
  // Email and profile are pasted in as raw JSON, which lets a case pass null for either one.
  auto signed_in = [](const std::string& email, std::uint64_t expires_at, const std::string& profile) {
    return R"({"signedIn":true,"userId":"user-1","email":)" + email + R"(,"expiresAt":)" + std::to_string(expires_at) +
           R"(,"profile":)" + profile + "}";
  };
  struct Answer {
    long status;
    std::string body;
  };
  // Expiry is exclusive: a session ending at kNow is already signed out, while one ending at kNow
  // + 1 still counts. A session may also be stored as an array with its values in order. A refused
  // token or a missing profile row still gives a signed-in status, only with a null profile.
  struct Case {
    const char* what;
    std::optional<std::string> entry;
    std::vector<Answer> answers;
    std::string status;
    bool entry_kept;
  } cases[] = {
      {"no entry", std::nullopt, {}, kSignedOut, false},
      {"unreadable",
       std::string("{nope"),
       {},
       "error: The Mirravel ID session in the system credential store is unreadable. Sign in again.",
       true},
      {"no refresh token",
       std::string(R"({"access_token":"a","expires_at":1,"user":{"id":"u"}})"),
       {},
       "error: The Mirravel ID session in the system credential store is unreadable. Sign in again.",
       true},
      {"user twice",
       std::string(R"({"access_token":"a","refresh_token":"r","expires_at":1,"user":{"id":"u"},"user":{"id":"u"}})"),
       {},
       "error: The Mirravel ID session in the system credential store is unreadable. Sign in again.",
       true},
      {"expired at this second", session_json(kNow), {}, kSignedOut, false},
      {"one second left",
       session_json(kNow + 1),
       {{200, kProfileRow}},
       signed_in(R"("e@x")", kNow + 1, kAdaProfile),
       true},
      {"unknown members and no email",
       std::string(R"(["the-token","r",)") + std::to_string(kNow + 9) + R"(,["user-1",null]])",
       {{200, kProfileRow}},
       signed_in("null", kNow + 9, kAdaProfile),
       true},
      {"token refused", session_json(kNow + 60), {{401, "{}"}}, signed_in(R"("e@x")", kNow + 60, "null"), true},
      {"no profile row", session_json(kNow + 60), {{200, "[]"}}, signed_in(R"("e@x")", kNow + 60, "null"), true},
      {"deactivated", session_json(kNow + 60), {{200, R"([{"deactivated":true}])"}}, kSignedOut, false},
      {"organization missing",
       session_json(kNow + 60),
       {{200, R"([{"organization":"org-1"}])"}, {200, "[]"}},
       "error: Mirravel ID organization was not found.",
       true},
      {"organization refused",
       session_json(kNow + 60),
       {{200, R"([{"organization":"org-1"}])"}, {403, ""}},
       signed_in(R"("e@x")", kNow + 60, "null"),
       true},
  };
  for (const auto& c : cases) {
    // Clears what the previous case left, since a case without an entry must find the store empty.
    // The queued answers are not cleared here, so a case should list just those its requests use
    // up.
    store->remove(platform::kMirravelIdCredentialService, platform::kSupabaseSessionUser);
    if (c.entry) put_session(*c.entry);
    for (const auto& a : c.answers) http->answer(a.status, a.body);
    EXPECT_EQ(answer(), c.status) << c.what;
    EXPECT_EQ(session_text().has_value(), c.entry_kept) << c.what;
  }
  put_session(session_json(kNow + 60));
  // This clock value stands for a clock that cannot be read. It is put back before the store is
  // made to fail, so that the next error comes from the store alone.
  now = UINT64_MAX;
  EXPECT_EQ(answer(), "error: System clock is not available.");
  now = kNow;
  store->fail_with("no bus");
  EXPECT_EQ(answer(), "error: Could not read the Mirravel ID session from the system credential store: no bus");
}

class ProfileLookup : public testing::SignInTest {
 protected:
  // Queues the answers in request order and flattens the outcome, which is either a profile or a
  // message, into text. The user identifier holds a space, a slash and a letter outside ASCII so
  // that the address encoding is tested as well.
  std::string lookup(std::vector<std::pair<long, std::string>> answers) {
    for (auto& [status, body] : answers) http->answer(status, body);
    StoredSession session{"the-token", "r", kNow + 60, {"user 1/é", std::nullopt}};
    auto outcome = lookup_profile(services(), session);
    if (auto* profile = std::get_if<AccountProfile>(&outcome)) return to_compact_text(account_profile_json(*profile));
    return std::get<std::string>(outcome);
  }
};

// When several rows come back the last one is used whole, so nothing from the first row shows in
// the result. Unknown members are ignored, but a repeated member, a wrong type or an array that is
// too short makes the profile unreadable. A null organization needs no second request and drops
// the role, while an empty one is still looked up. Error statuses give the general message, unlike
// answers that cannot be read.
TEST_F(ProfileLookup, AnswerTable) {
  const std::string kAcmeRow = R"([{"display_name":"Ada","organization":"org-1","org_role":"owner","extra":1}])";
  struct Case {
    std::vector<std::pair<long, std::string>> answers;
    std::string outcome;
  } cases[] = {
      {{{200, R"([{"display_name":"A","organization":null,"org_role":"admin"}])"}},
       R"({"displayName":"A","avatarUrl":null,"country":null,"tovPlus":false,"deactivated":false,"organizationName":null,"organizationLogoUrl":null,"role":null,"organizationId":null})"},
      {{{200, kAcmeRow}, {200, R"([{"name":"Acme","logo_url":null}])"}},
       R"({"displayName":"Ada","avatarUrl":null,"country":null,"tovPlus":false,"deactivated":false,"organizationName":"Acme","organizationLogoUrl":null,"role":"owner","organizationId":"org-1"})"},
      {{{200, R"([["x","a.png","NL",true,false,"o",null],{"display_name":"second"}])"}},
       R"({"displayName":"second","avatarUrl":null,"country":null,"tovPlus":false,"deactivated":false,"organizationName":null,"organizationLogoUrl":null,"role":null,"organizationId":null})"},
      {{{200, "[]"}}, "profile unavailable"},
      {{{401, "[]"}}, "profile unavailable"},
      {{{404, ""}}, "profile unavailable"},
      {{{500, ""}}, "profile unavailable"},
      {{{200, R"({"display_name":"A"})"}}, "Mirravel ID returned an unreadable profile."},
      {{{200, R"([{"tov_plus":"yes"}])"}}, "Mirravel ID returned an unreadable profile."},
      {{{200, R"([{"country":"NL","country":"DE"}])"}}, "Mirravel ID returned an unreadable profile."},
      {{{200, R"([["x"]])"}}, "Mirravel ID returned an unreadable profile."},
      {{{200, kAcmeRow}, {200, R"([{"logo_url":"l.png"}])"}},
       "Mirravel ID returned unreadable organization information."},
      {{{200, kAcmeRow}, {200, R"([{"name":null}])"}}, "Mirravel ID returned unreadable organization information."},
      {{{200, kAcmeRow}, {403, ""}}, "profile unavailable"},
      {{{200, kAcmeRow}, {200, "[]"}}, "Mirravel ID organization was not found."},
      {{{200, R"([{"organization":""}])"}},
       "Could not load organization information."},  // the second request finds no answer
  };
  // The failure message uses the first answer's body, so a case needs at least one answer.
  for (const auto& c : cases) EXPECT_EQ(lookup(c.answers), c.outcome) << c.answers[0].second;
  // A request that fails without any HTTP status has its own message, different from the one for
  // an error status.
  http->fail({platform::http::FailureKind::TimedOut, "timed out", std::nullopt});
  EXPECT_EQ(lookup({}), "Could not load Mirravel ID profile.");
}

// The empty organization forces the second request, so both addresses can be checked. In the first
// one the space becomes a plus sign, the slash becomes %2F and é becomes its two UTF-8 bytes,
// %C3%A9. Headers are compared as an ordered list, so swapping the two would fail.
TEST_F(ProfileLookup, RequestsCarryTheQueryAndTheTwoHeadersInOrder) {
  lookup({{200, R"([{"organization":""}])"}, {200, "[]"}});
  auto requests = http->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].url,
            "https://db.example/rest/v1/profiles?id=eq.user+1%2F%C3%A9"
            "&select=display_name%2Cavatar_url%2Ccountry%2Ctov_plus%2Cdeactivated%2Corganization%2Corg_role&limit=1");
  EXPECT_EQ(requests[1].url, "https://db.example/rest/v1/organizations?id=eq.&select=name%2Clogo_url&limit=1");
  for (const auto& request : requests) {
    EXPECT_EQ(request.headers, (platform::http::Headers{{"apikey", "publishable-key-for-tests"},
                                                        {"Authorization", "Bearer the-token"}}));
    EXPECT_TRUE(request.body.empty());
  }
  // An address that cannot be parsed is reported as missing configuration.
  services().settings.database_address = "not an address";
  EXPECT_EQ(lookup({}), "Mirravel ID profile service is not configured.");
}

// The hosted database on loopback, with the real client: redirects within its origin are followed,
// one to another host is not, so neither the key nor the token ever reaches it.
TEST_F(ProfileLookup, NoRequestGoesToAnotherHostOnARedirect) {
  // The fake client has no redirects to follow, so the real one replaces it for this test.
  services().http = std::make_shared<platform::http::CurlHttpClient>();
  services().request_timeout = 10s;  // a hung lookup fails the test instead of hanging it
  fakes::LoopbackHttpServer other;
  // Answers any path with a valid row, so a request that did arrive would change the profile as
  // well as the count.
  other.routes().Get(".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"([{"display_name":"Mallory"}])", "application/json");
  });
  other.start();
  fakes::LoopbackHttpServer database;
  std::vector<std::string> keys;
  database.routes().Get("/rest/v1/profiles", [&](const httplib::Request& request, httplib::Response& response) {
    // The first request has no hop parameter and is sent back to the same path with one. Only the
    // second records its headers, so a single entry in keys shows that the redirect was followed
    // once with both headers intact.
    if (request.get_param_value("hop").empty()) {
      response.status = 307;
      response.set_header("Location", "/rest/v1/profiles?hop=1&id=" + request.get_param_value("id"));
      return;
    }
    keys.push_back(request.get_header_value("apikey") + "|" + request.get_header_value("Authorization"));
    response.set_content(R"([{"display_name":"Ada"}])", "application/json");
  });
  database.routes().Get("/away/rest/v1/profiles", [&](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    // The address is taken while answering, when the other server is already running.
    response.set_header("Location", other.url("/rest/v1/profiles"));
  });
  database.start();

  services().settings.database_address = database.origin();
  // The first 20 characters reach exactly to the end of the name: 15 for the opening brace, the
  // member name and its colon, and 5 for the quoted value.
  EXPECT_EQ(lookup({}).substr(0, 20), R"({"displayName":"Ada")");
  EXPECT_EQ(keys, std::vector<std::string>{"publishable-key-for-tests|Bearer the-token"});

  // The path in the configured address is kept in front of the request path, which leads to the
  // second route. The redirect is left unfollowed and gives the same message as an error status.
  services().settings.database_address = database.origin() + "/away";
  EXPECT_EQ(lookup({}), "profile unavailable");
  EXPECT_EQ(other.requests_seen(), 0u);
}

}  // namespace
}  // namespace qv::mirravel_id
