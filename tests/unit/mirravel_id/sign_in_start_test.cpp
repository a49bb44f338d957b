/*
 * Covers the start of a sign-in and its two ways out. The first tests take the parts alone: random
 * tokens and their challenge, the login address, and the text form of the pending entry. The
 * SignInStart tests then run begin_login, cancel_login and sign_out against the credential store,
 * with a recording function in place of the browser tab. begin_login has to write the pending
 * entry before it opens the tab and take it back if the tab fails, because the callback later
 * needs the verifier and state kept there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "mirravel_id/pkce.h"
#include "mirravel_id/sign_in_commands.h"
#include "sign_in_fixture.h"
#include "util/crypto/random.h"
#include "util/url/url.h"

namespace qv::mirravel_id {
namespace {

using testing::kNow;
using testing::SignInTest;

// Reports failure without touching the buffer, which is how the tests reach the branch where no
// random bytes can be had.
bool failing_source(std::span<std::uint8_t>) { return false; }

// Resets the random source in its destructor, so a failed ASSERT that leaves the test early does
// not pass the failing source on to later tests in the same process.
struct RandomSourceGuard {
  explicit RandomSourceGuard(crypto::RandomSource source) { crypto::set_random_source_for_testing(source); }
  ~RandomSourceGuard() { crypto::set_random_source_for_testing(nullptr); }
};

TEST(Pkce, ChallengeIsTheS256TransformOfTheVerifierText) {
  // The worked example of RFC 7636, appendix B.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// A SHA-256 digest has 256 bits, and base64url carries 6 bits in each character: 43 characters
// without padding. The random tokens have the same length and alphabet, so all three go through
// one check.
TEST(Pkce, RandomTokensAre43UrlSafeCharactersAndDiffer) {
  auto first = new_random_token();
  auto second = new_random_token();
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  for (const std::string& token : {*first, *second, pkce_challenge(*first)}) {
    EXPECT_EQ(token.size(), 43u);
    EXPECT_TRUE(std::all_of(token.begin(), token.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    })) << token;
  }
  // Placed last, since the source keeps failing until the guard leaves scope. The generator must
  // then return nothing, not a predictable token.
  RandomSourceGuard failing(failing_source);
  EXPECT_FALSE(new_random_token().has_value());
}

// The whole address is compared, so the order of the pairs and the escaping both count: in
// redirect_uri ":" becomes %3A and "/" becomes %2F. A base that is no URL gives an error instead
// of an address.
TEST(Pkce, LoginAddressCarriesTheSixPairsInOrder) {
  auto address = login_address("https://id.example", "CHALLENGE", "STATE");
  ASSERT_TRUE(address.ok());
  EXPECT_EQ(*address,
            "https://id.example/auth/connect/login?client_id=com.brimcastle.quorvane"
            "&redirect_uri=quorvane%3A%2F%2Fauth%2Fcallback&code_challenge=CHALLENGE&code_challenge_method=S256"
            "&state=STATE&response_type=code");
  EXPECT_EQ(login_address("not a url", "c", "s").error(), "Mirravel ID login URL is invalid");
}

// Writing has one form, while reading also takes other key orders, unknown keys, surrounding
// spaces and a plain array in field order. Refused are missing or repeated keys, extra array
// elements, text after the value, and a started_at that is no unsigned 64-bit integer: -1, 7.0, or
// 18446744073709551616, which is one above the largest value.
TEST(PendingLoginText, WritesCompactAndReadsEveryAcceptedForm) {
  EXPECT_EQ(write_pending_login({"v", "s", 7}), R"({"verifier":"v","state":"s","started_at":7})");
  struct Case {
    const char* text;
    bool readable;
  } cases[] = {
      {R"({"verifier":"v","state":"s","started_at":7})", true},
      {R"(  {"started_at":7,"extra":[1],"state":"s","verifier":"v"} )", true},
      {R"(["v","s",7])", true},
      {R"({"verifier":"v","state":"s"})", false},
      {R"({"verifier":"v","verifier":"v","state":"s","started_at":7})", false},
      {R"({"verifier":"v","state":"s","started_at":-1})", false},
      {R"({"verifier":"v","state":"s","started_at":7.0})", false},
      {R"({"verifier":"v","state":"s","started_at":18446744073709551616})", false},
      {R"(["v","s",7,8])", false},
      {R"({"verifier":"v","state":"s","started_at":7} x)", false},
  };
  for (const auto& c : cases) {
    auto read = read_pending_login(c.text);
    EXPECT_EQ(read.ok(), c.readable) << c.text;
    if (read.ok()) {
      EXPECT_EQ(*read, (PendingLogin{"v", "s", 7})) << c.text;
    }
  }
}

class SignInStart : public SignInTest {
 protected:
  std::vector<std::string> opened;
  std::optional<std::string> tab_failure;
  OpenLoginTab open_tab = [this](const std::string& address) -> Status {
    opened.push_back(address);
    if (tab_failure) return error(*tab_failure);
    return ok_status();
  };
};

// Ties the stored entry to the opened address: hashing the stored verifier must give the challenge
// in the address, and the state must be the same in both.
TEST_F(SignInStart, KeepsThePendingSignInAndOpensTheLoginPageWithItsChallenge) {
  ASSERT_TRUE(begin_login(shell, services(), open_tab).ok());
  auto pending = read_pending_login(pending_text().value_or(""));
  ASSERT_TRUE(pending.ok());
  EXPECT_EQ(pending->started_at, kNow);
  EXPECT_EQ(pending->verifier.size(), 43u);
  EXPECT_EQ(pending->state.size(), 43u);
  // The state travels openly in the address, so it must not be equal to the verifier, which is
  // kept back until the code is exchanged.
  EXPECT_NE(pending->verifier, pending->state);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], *login_address("https://id.example", pkce_challenge(pending->verifier), pending->state));

  // A second start replaces the pending sign-in.
  ASSERT_TRUE(begin_login(shell, services(), open_tab).ok());
  auto second = read_pending_login(pending_text().value_or(""));
  ASSERT_TRUE(second.ok());
  EXPECT_NE(second->state, pending->state);
}

// Goes through the failures one by one: tab, store, clock and random source. Each has its own
// message, and the checks on the store show that no entry is left for a callback to find.
TEST_F(SignInStart, FailuresLeaveNoPendingSignInBehind) {
  tab_failure = "window unavailable";
  EXPECT_EQ(begin_login(shell, services(), open_tab).error(),
            "Could not open Mirravel ID in a Quorvane tab: window unavailable");
  EXPECT_FALSE(pending_text().has_value());

  tab_failure.reset();
  store->fail_with("The Secret Service could not be reached (no bus).");
  EXPECT_EQ(begin_login(shell, services(), open_tab).error(),
            "Could not securely prepare sign-in: The Secret Service could not be reached (no bus).");
  store->fail_with(std::nullopt);
  // The one address comes from the failed tab attempt above. That the count has not grown shows
  // that the entry is written before the tab is opened.
  EXPECT_EQ(opened.size(), 1u);  // no tab after a failed write

  // The fixture's clock turns this value into "no time available".
  now = UINT64_MAX;
  EXPECT_EQ(begin_login(shell, services(), open_tab).error(), "System clock is not available.");
  now = kNow;

  RandomSourceGuard failing(failing_source);
  EXPECT_EQ(begin_login(shell, services(), open_tab).error(), "Could not create secure sign-in parameters.");
  EXPECT_FALSE(pending_text().has_value());
}

// Cancelling removes the pending entry and keeps the session; signing out removes both, hence the
// entry count of 0. An entry that is not there is no error for either.
TEST_F(SignInStart, CancelAndSignOutRemoveTheirEntriesAndSucceedWhenNothingIsThere) {
  EXPECT_TRUE(cancel_login(shell, services()).ok());
  EXPECT_TRUE(sign_out(shell, services()).ok());

  put_pending({"v", "s", kNow});
  put_session("{}");
  ASSERT_TRUE(cancel_login(shell, services()).ok());
  EXPECT_FALSE(pending_text().has_value());
  EXPECT_TRUE(session_text().has_value());

  put_pending({"v", "s", kNow});
  ASSERT_TRUE(sign_out(shell, services()).ok());
  EXPECT_EQ(store->entry_count(), 0u);

  put_session("{}");
  store->fail_with("no bus");
  EXPECT_EQ(cancel_login(shell, services()).error(), "Could not clear secure sign-in state: no bus");
  // With the whole store failing, the message is about the session, because the user is still
  // signed in. The later check confirms that the session is still there.
  EXPECT_EQ(sign_out(shell, services()).error(),
            "Could not remove the Mirravel ID session from the system credential store: no bus");
  store->fail_with(std::nullopt);
  EXPECT_TRUE(session_text().has_value());
}

// A store whose removal of the pending sign-in fails; everything else works.
class PendingRemovalFails final : public platform::CredentialStore {
 protected:
  // Entries are kept by user alone and the service is ignored, which is enough here because the
  // user names differ.
  platform::CredentialRead read_entry(std::string_view, std::string_view user) override {
    return entries_.contains(std::string(user)) ? platform::CredentialRead::found(entries_[std::string(user)])
                                                : platform::CredentialRead::missing();
  }
  Status write_entry(std::string_view, std::string_view user, std::string_view secret) override {
    entries_[std::string(user)] = secret;
    return ok_status();
  }
  platform::CredentialRemoval remove_entry(std::string_view, std::string_view user) override {
    // Fails whether or not such an entry exists, so a test need not store one first.
    if (user == platform::kPendingPkceUser) return platform::CredentialRemoval::failed("the item is locked");
    return entries_.erase(std::string(user)) ? platform::CredentialRemoval::removed()
                                             : platform::CredentialRemoval::missing();
  }

 private:
  std::map<std::string, std::string> entries_;
};

// The session must go even when the pending entry cannot be cleared, and the message has to say
// that the sign-out itself worked. The inner error text is carried along whole behind that prefix.
TEST_F(SignInStart, SignOutWhosePendingClearFailsStillRemovesTheSession) {
  auto failing = std::make_shared<PendingRemovalFails>();
  // Replaces the store inside the services only. The fixture's session_text() still looks at the
  // old one, so the last check asks this store directly.
  services().credentials = failing;
  ASSERT_TRUE(failing->set(platform::kMirravelIdCredentialService, platform::kSupabaseSessionUser, "{}").ok());
  EXPECT_EQ(sign_out(shell, services()).error(),
            "Signed out, but could not clear pending sign-in state: Could not clear secure sign-in state: the item is "
            "locked");
  EXPECT_TRUE(failing->get(platform::kMirravelIdCredentialService, platform::kSupabaseSessionUser).is_missing());
}

}  // namespace
}  // namespace qv::mirravel_id
