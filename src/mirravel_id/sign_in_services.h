// Managed: everything the sign-in works with, given once at start (tests give doubles): the
// credential store, the HTTP client, the settings, the clock and the one lock of the pending sign-in.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "mirravel_id/sign_in_settings.h"
#include "platform/credentials/credential_store.h"
#include "platform/http/http_client.h"
#include "platform/shell.h"
#include "util/result.h"

namespace qv::mirravel_id {

inline constexpr const char* kClientId = "com.brimcastle.quorvane";
inline constexpr const char* kRedirectAddress = "quorvane://auth/callback";
inline constexpr const char* kClockUnavailable = "System clock is not available.";

// Whole seconds since the Unix epoch, or none when the clock reads before it.
using UnixClock = std::function<std::optional<std::uint64_t>()>;
std::optional<std::uint64_t> system_unix_seconds();

struct SignInServices {
  std::shared_ptr<platform::CredentialStore> credentials;
  std::shared_ptr<platform::http::HttpClient> http;
  SignInSettings settings;
  UnixClock clock = system_unix_seconds;
  // Bounds each request from connecting to the last byte of the body.
  std::chrono::milliseconds request_timeout = std::chrono::seconds(20);
  // Serialises the consume of the pending sign-in with its clears; holds no data.
  std::mutex pending_login_lock;
};

// The program's own services: the Secret Service, the libcurl client, the settings of this build and
// environment.
std::shared_ptr<SignInServices> system_sign_in_services();

// The current time, or "System clock is not available.".
Result<std::uint64_t> now_unix_seconds(const SignInServices& services);

// Runs `job` on the shell's blocking pool and waits for its answer; none when the job did not
// complete (it threw, or the pool dropped it unrun). Call from a worker, never the main thread.
template <class Job>
auto run_blocking(platform::Shell& shell, Job job) -> std::optional<decltype(job())> {
  using Answer = decltype(job());
  auto promise = std::make_shared<std::promise<std::optional<Answer>>>();
  auto answer = promise->get_future();
  shell.blocking_jobs().post([promise, job = std::move(job)]() mutable {
    try {
      promise->set_value(job());
    } catch (...) {
      promise->set_value(std::nullopt);
    }
  });
  try {
    return answer.get();
  } catch (...) {  // the promise was destroyed unrun
    return std::nullopt;
  }
}

}  // namespace qv::mirravel_id
