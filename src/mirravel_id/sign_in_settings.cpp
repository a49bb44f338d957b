/*
 * Builds the sign-in settings from compile-time macros, then lets environment variables replace
 * either address; a missing macro stops the build.
 */
#include "mirravel_id/sign_in_settings.h"

#include "util/environment.h"

#ifndef QV_MIRRAVEL_ID_ADDRESS
#error "QV_MIRRAVEL_ID_ADDRESS is set by the build"
#endif
#ifndef QV_HOSTED_DATABASE_ADDRESS
#error "QV_HOSTED_DATABASE_ADDRESS is set by the build"
#endif
#ifndef QV_HOSTED_DATABASE_KEY
#error "QV_HOSTED_DATABASE_KEY is set by the build"
#endif

namespace qv::mirravel_id {

SignInSettings built_in_sign_in_settings() {
  // The values are matched by position, so their order must follow the fields of SignInSettings.
  return SignInSettings{QV_MIRRAVEL_ID_ADDRESS, QV_HOSTED_DATABASE_ADDRESS, QV_HOSTED_DATABASE_KEY, std::nullopt};
}

SignInSettings sign_in_settings_from_environment() {
  SignInSettings settings = built_in_sign_in_settings();
  bool replaced = false;
  if (auto address = env_var(kIdentityAddressVariable)) {
    settings.identity_address = *address;
    replaced = true;
  }
  if (auto address = env_var(kDatabaseAddressVariable)) {
    settings.database_address = *address;
    replaced = true;
  }
  // One replaced address is enough for the CA file to count, and it then applies to both services.
  if (replaced) {
    if (auto ca_file = env_var(kCaFileVariable)) settings.ca_file = std::filesystem::path(*ca_file);
  }
  return settings;
}

}  // namespace qv::mirravel_id
