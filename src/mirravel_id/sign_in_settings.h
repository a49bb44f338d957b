// Where the sign-in talks to: the identity service, the hosted database's REST interface, and the
// database's publishable key. All three are fixed when the program is built; the environment may
// point the two addresses elsewhere (tests use loopback servers), never the key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qv::mirravel_id {

struct SignInSettings {
  std::string identity_address;  // absolute https address without a query or a trailing slash
  std::string database_address;  // absolute https address without a trailing slash
  std::string publishable_key;
  // Certificate authorities trusted instead of the system's for both services; only ever set together
  // with an address taken from the environment.
  std::optional<std::filesystem::path> ca_file;
};

// The environment values that may replace the built-in addresses, and the CA file that comes with them.
inline constexpr const char* kIdentityAddressVariable = "QUORVANE_MIRRAVEL_ID_URL";
inline constexpr const char* kDatabaseAddressVariable = "QUORVANE_HOSTED_DATABASE_URL";
inline constexpr const char* kCaFileVariable = "QUORVANE_SIGN_IN_CA_FILE";

// The built-in values.
SignInSettings built_in_sign_in_settings();
// The built-in values with the environment's addresses in place; the CA file is read only when at
// least one address came from the environment, so the build's own services are always checked against
// the system's roots.
SignInSettings sign_in_settings_from_environment();

}  // namespace qv::mirravel_id
