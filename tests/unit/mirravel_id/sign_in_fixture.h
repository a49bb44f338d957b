// A sim shell with its window "main", the sign-in's services on an in-memory credential store, a clock
// the test sets, and an HTTP double that answers from a queue and records every request.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "mirravel_id/auth_result.h"
#include "mirravel_id/pending_login.h"
#include "mirravel_id/sign_in_services.h"
#include "platform/credentials/memory_credential_store.h"
#include "platform/sim/sim_shell.h"

namespace qv::mirravel_id::testing {

// The starting time of every test's clock, in seconds. Expected expiry times and ages are worked
// out from it: an answer with expires_in 60 expires at 1,800,000,060.
inline constexpr std::uint64_t kNow = 1'800'000'000;

// The lock guards both the queue and the record, so a test can queue answers or read requests
// while fetch() runs on another thread.
class ScriptedHttpClient final : public platform::http::HttpClient {
 public:
  platform::http::Outcome fetch(const platform::http::Request& request) override {
    std::lock_guard guard(lock_);
    // Recorded before the queue is looked at, so a request without an answer still counts in
    // requests().
    requests_.push_back(request);
    // An empty queue gives a failure instead of blocking, so an unexpected request shows up as an
    // "unreachable" outcome.
    if (answers_.empty()) return platform::http::Failure{platform::http::FailureKind::Unreachable, "no answer", {}};
    auto answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void answer(long status, std::string body) {
    std::lock_guard guard(lock_);
    answers_.push_back(platform::http::Response{status, {}, std::move(body), {}});
  }
  void fail(platform::http::Failure failure) {
    std::lock_guard guard(lock_);
    answers_.push_back(std::move(failure));
  }
  // Returns a copy taken under the lock; later requests do not appear in it.
  std::vector<platform::http::Request> requests() {
    std::lock_guard guard(lock_);
    return requests_;
  }

 private:
  std::mutex lock_;
  std::deque<platform::http::Outcome> answers_;
  std::vector<platform::http::Request> requests_;
};

class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.create_window(context::main_window_config()).ok());
    shell.run_pending_main_jobs();  // the window's chrome loads and listens
    auto services = std::make_shared<SignInServices>();
    services->credentials = store;
    services->http = http;
    services->settings = SignInSettings{"https://id.example", "https://db.example", "publishable-key-for-tests", {}};
    // Reads now at each call, so a test can move the time after SetUp. UINT64_MAX is reserved to
    // mean that the clock cannot be read. The lambda holds this and must not be called once the
    // fixture is gone.
    services->clock = [this]() -> std::optional<std::uint64_t> {
      std::uint64_t value = now.load();
      if (value == UINT64_MAX) return std::nullopt;
      return value;
    };
    // From here on services() finds this object through the shell, and changes made through it
    // reach the code under test.
    shell.manage(services);
  }
  // Finishes outstanding work while the store, the HTTP double and the clock's value still exist.
  void TearDown() override { shell.settle(); }

  SignInServices& services() { return shell.state<SignInServices>(); }

  std::optional<std::string> pending_text() {
    return store->peek(platform::kMirravelIdCredentialService, platform::kPendingPkceUser);
  }
  std::optional<std::string> session_text() {
    return store->peek(platform::kMirravelIdCredentialService, platform::kSupabaseSessionUser);
  }
  // A failed ASSERT_TRUE here leaves only this helper: the failure is recorded, but the calling
  // test runs on.
  void put_pending(const PendingLogin& pending) {
    ASSERT_TRUE(
        store->set(platform::kMirravelIdCredentialService, platform::kPendingPkceUser, write_pending_login(pending))
            .ok());
  }
  void put_session(const std::string& text) {
    ASSERT_TRUE(store->set(platform::kMirravelIdCredentialService, platform::kSupabaseSessionUser, text).ok());
  }

  // The payloads of "mirravel-id-auth-result" sent so far.
  std::vector<Json> auth_results() {
    std::vector<Json> payloads;
    for (const auto& event : shell.emitted_events()) {
      if (event.event == kAuthResultEvent) payloads.push_back(event.payload);
    }
    return payloads;
  }

  platform::sim::SimShell shell;
  std::shared_ptr<platform::MemoryCredentialStore> store = std::make_shared<platform::MemoryCredentialStore>();
  std::shared_ptr<ScriptedHttpClient> http = std::make_shared<ScriptedHttpClient>();
  std::atomic<std::uint64_t> now{kNow};
};

}  // namespace qv::mirravel_id::testing
