#include "page/navigation_policy.h"

#include <gtest/gtest.h>

#include "browser/tabs_fixture.h"
#include "browser/windows.h"
#include "mirravel_id/sign_in_services.h"
#include "page/load_failure.h"
#include "platform/credentials/memory_credential_store.h"
#include "platform/sim/sim_shell.h"
#include "support/case_names.h"

namespace qv::page {
namespace {

struct PolicyCase {
  const char* url;
  bool gesture;
  bool loads;
  const char* log;               // the stderr lines expected, or "" for none
  const char* handed_to_system;  // the address opened with the system, or null
};

void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.url << (c.gesture ? " clicked" : ""); }

class NavigationPolicy : public browser::testing::BrowserTest, public ::testing::WithParamInterface<PolicyCase> {};
class NavigationPolicyInAWindow : public browser::testing::TabsTest {};

TEST_P(NavigationPolicy, DecidesByTheAddressAlone) {
  const auto& c = GetParam();
  auto sign_in = std::make_shared<mirravel_id::SignInServices>();
  sign_in->credentials = std::make_shared<platform::MemoryCredentialStore>();
  shell.manage(sign_in);
  ::testing::internal::CaptureStderr();
  bool loads = on_navigation(TabHookContext{&shell, &state, nullptr, sign_in.get(), "main", "tab-1"},
                             platform::NavigationRequest{c.url, true, c.gesture});
  shell.settle();
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(loads, c.loads) << c.url;
  EXPECT_EQ(log, std::string(c.log)) << c.url;
  auto opened = shell.opened_with_system();
  if (c.handed_to_system == nullptr) {
    EXPECT_TRUE(opened.empty()) << c.url;
  } else {
    EXPECT_EQ(opened, std::vector<std::string>{c.handed_to_system}) << c.url;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationPolicy,
    ::testing::Values(PolicyCase{"HTTPS://Example.COM/a", false, true, "", nullptr},
                      PolicyCase{"about:blank", false, true, "", nullptr},
                      PolicyCase{"file:///etc/passwd", false, false, "[NAV] refuse file:///etc/passwd\n", nullptr},
                      PolicyCase{"data:text/html,hi", false, false, "[NAV] refuse data:text/html,hi\n", nullptr},
                      PolicyCase{"javascript:alert(1)", false, false, "[NAV] refuse javascript:alert(1)\n", nullptr},
                      PolicyCase{"mailto:a@example.com", true, false, "", "mailto:a@example.com"},
                      // A page cannot start another program without the user's action.
                      PolicyCase{"mailto:a@example.com", false, false, "", nullptr},
                      PolicyCase{"MAGNET:?xt=urn:btih:1", true, false, "", "magnet:?xt=urn:btih:1"},
                      // The bridge's intents and sign-in links never load and never reach the log.
                      PolicyCase{"quorvane-shortcut://secret-token/new-tab", true, false, "", nullptr},
                      // Handed to sign-in (which acknowledges it without its query).
                      PolicyCase{"quorvane://auth/callback?code=c&state=s", false, false,
                                 "[MIRRAVEL-ID] link received: quorvane://auth/callback\n", nullptr},
                      PolicyCase{"quorvane:settings", false, false, "", nullptr},
                      // The log never shows user info, a query or a fragment.
                      PolicyCase{"file://host/etc/passwd?key=secret#frag", false, false,
                                 "[NAV] refuse file://host/etc/passwd\n", nullptr},
                      PolicyCase{"ftp://user:pw@files.example/a?x=1", false, false,
                                 "[NAV] refuse ftp://files.example/a\n", nullptr}),
    qv::testing::CaseNameFromPrint{});

TEST(NavigationPolicy, AddressesForTheLogLoseUserInfoQueryAndFragment) {
  struct Case {
    const char* address;
    const char* logged;
  } cases[] = {
      {"https://id.example/auth/connect/login?client_id=c&state=S3cr3t", "https://id.example/auth/connect/login"},
      {"https://user:pass@a.example:8443/p/q?x#y", "https://a.example:8443/p/q"},
      {"about:blank#top", "about:blank"},
      {"data:text/html,hi?x", "data:text/html,hi"},
      // Not an address the parser reads: cut all the same.
      {"https://us er@a b/p?state=S3cr3t#f", "https://a b/p"},
      {"not an address?state=S3cr3t", "not an address"},
  };
  for (const auto& c : cases) EXPECT_EQ(address_for_log(c.address), c.logged) << c.address;
}

TEST_F(NavigationPolicyInAWindow, APrivateWindowsAddressesNeverReachTheLog) {
  auto window = browser::create_private_window(window_parts());
  ASSERT_TRUE(window.ok()) << window.error();
  for (const std::string& label : {*window, std::string("not-a-window")}) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(on_navigation(TabHookContext{&shell, &state, &store(), nullptr, label, "tab-1"},
                               platform::NavigationRequest{"file:///home/me/diary.txt", true, true}));
    log_page_address(state, label, "[LOAD]", "https://secret.example/");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << label;
  }
}

TEST(NavigationPolicy, AFailedOpenWritesOneLine) {
  platform::sim::SimShell shell;
  shell.fail_open_with_system("no mail program");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(on_navigation(TabHookContext{&shell, nullptr, nullptr, nullptr, "main", "tab-1"},
                             platform::NavigationRequest{"mailto:x@y.z", true, true}));
  shell.settle();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quorvane: could not open `mailto:x@y.z`: no mail program\n");
}

TEST(NavigationPolicy, OnlyTheExactCallbackIsHandedToSignIn) {
  struct Case {
    std::string address;
    bool handed;
  } cases[] = {
      {"quorvane://auth/callback", true},
      {"quorvane://auth/callback?code=x&state=y", true},
      {"quorvane://auth/callback/", false},
      {"quorvane://AUTH/callback", false},
      {"quorvane://auth/callback#", false},
      {"quorvane://auth:8080/callback", false},
      {"quorvane://user@auth/callback", false},
      {"quorvane://auth/other", false},
      {"https://auth/callback", false},
      {"quorvane://auth/callback?q=" + std::string(8192 - 27, 'a'), true},
      {"quorvane://auth/callback?q=" + std::string(8193 - 27, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_sign_in_callback(c.address), c.handed) << c.address.substr(0, 60);
}

TEST(LoadFailures, EngineErrorsMapToTheChromesWords) {
  using browser::LoadFailure;
  struct Case {
    platform::LoadError error;
    std::optional<LoadFailure> failure;
    std::string log = "";  // what reaches stderr
  } cases[] = {
      {{"g-io-error-quark", 39, "Connection refused"}, LoadFailure::Offline},
      {{"g-io-error-quark", 24, "timed out"}, LoadFailure::Offline},
      {{"g-io-error-quark", 28, "host not found"}, LoadFailure::NotFound},
      {{"g-resolver-error-quark", 0, "no such name"}, LoadFailure::NotFound},
      {{"g-tls-error-quark", 2, "bad certificate"}, LoadFailure::Insecure},
      // An https address of a server that answers in plain http: no certificate was ever seen.
      {{"g-tls-error-quark", 1, "An unexpected TLS packet was received."}, LoadFailure::ServerError},
      {{"g-tls-error-quark", 4, "handshake failed"}, LoadFailure::ServerError},
      {{"tls-certificate", 8, "expired"}, LoadFailure::Insecure},
      {{"soup_session_error_quark", 2, "too many redirects"}, LoadFailure::ServerError},
      {{"WebKitNetworkError", 300, "transport"}, LoadFailure::Offline},
      // Cancelled or refused loads, and media the player takes over, leave the tab as it is silently.
      {{"WebKitNetworkError", 302, "cancelled"}, std::nullopt},
      {{"WebKitPolicyError", 102, "interrupted by policy change"}, std::nullopt},
      {{"WebKitPolicyError", 100, "cannot show mime type"}, std::nullopt},
      {{"WebKitMediaError", 204, "will handle load"}, std::nullopt},
      {{"g-io-error-quark", 19, "cancelled"}, std::nullopt},
      {{"g-io-error-quark", 39, "refused", true}, std::nullopt},
      // An error the table does not know leaves the page too, but says so.
      {{"some-other-domain", -3, "?"},
       std::nullopt,
       "quorvane: unclassified WebKit navigation status some-other-domain -3; the page was left as-is rather than "
       "replaced by an error page\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load_failure_for(c.error), c.failure) << c.error.domain << " " << c.error.code;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.log) << c.error.domain << " " << c.error.code;
  }
}

}  // namespace
}  // namespace qv::page
