// The update service's settings of this build: where it lives and which key it signs with. Both are
// build settings; the key cannot be changed while the program runs.
#pragma once

#include <string>
#include <string_view>

namespace qv::update {

// The environment value that points the updater at another service address (a test server on the
// loopback, a mirror). It changes only the address: what is trusted is still decided by the key.
inline constexpr const char* kBaseUrlVariable = "QUORVANE_UPDATE_BASE_URL";
// A PEM file of certificate authorities to trust for the update service's TLS instead of the system's
// (a test server's own authority). Like the address, it cannot make an unsigned manifest trusted.
inline constexpr const char* kCaFileVariable = "QUORVANE_UPDATE_CA_FILE";

// The base address: the environment value when set, else the build's; no "/" is added or removed.
std::string update_base_url();
// The build's own base address.
std::string_view built_in_update_base_url();
// The update key: 60 characters of standard Base64 (the Ed25519 SubjectPublicKeyInfo).
std::string_view update_key_text();

// The running build's version text, read from one place: the update code never copies it at compile time.
std::string_view running_version();

// "linux-x86_64": this build's entry in the manifest.
inline constexpr std::string_view kPlatformKey = "linux-x86_64";

}  // namespace qv::update
