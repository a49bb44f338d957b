/*
 * Supplies the real clock, credential store, HTTP client and settings, and turns a clock without a
 * reading into an error callers can pass on.
 */
#include "mirravel_id/sign_in_services.h"

#include "platform/credentials/secret_service_credential_store.h"

namespace qv::mirravel_id {

std::optional<std::uint64_t> system_unix_seconds() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives a negative count, which the unsigned cast below would turn into
  // a huge time far in the future.
  if (since_epoch.count() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

std::shared_ptr<SignInServices> system_sign_in_services() {
  auto services = std::make_shared<SignInServices>();
  services->credentials = std::make_shared<platform::SecretServiceCredentialStore>();
  services->http = std::make_shared<platform::http::CurlHttpClient>();
  services->settings = sign_in_settings_from_environment();
  return services;
}

Result<std::uint64_t> now_unix_seconds(const SignInServices& services) {
  if (auto now = services.clock()) return *now;
  return error(kClockUnavailable);
}

}  // namespace qv::mirravel_id
