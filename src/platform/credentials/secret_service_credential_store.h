// The credential store on the Secret Service (GNOME Keyring, KWallet and others) through libsecret.
// Entries are items of the default collection with the attributes "service" and "user" under the
// schema "com.brimcastle.quorvane.Credential", labelled "Quorvane: {user} ({service})" so a keyring
// manager shows what they are. There is no plaintext fallback: when no Secret Service can be reached,
// every call fails with a sentence saying so.
#pragma once

#include "platform/credentials/credential_store.h"

namespace qv::platform {

class SecretServiceCredentialStore final : public CredentialStore {
 public:
  // Talks to the Secret Service on the user's session bus ($DBUS_SESSION_BUS_ADDRESS, read by GLib
  // when the process first connects to it).
  SecretServiceCredentialStore() = default;

 protected:
  CredentialRead read_entry(std::string_view service, std::string_view user) override;
  Status write_entry(std::string_view service, std::string_view user, std::string_view secret) override;
  CredentialRemoval remove_entry(std::string_view service, std::string_view user) override;
};

}  // namespace qv::platform
