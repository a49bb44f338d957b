// The credential store on the Secret Service (GNOME Keyring, KWallet and others) through libsecret.
// Entries are items of the default collection with the attributes "service" and "user" under the
// schema "com.brimcastle.quorvane.Credential", labelled "Quorvane: {user} ({service})" so a keyring
// manager shows what they are. There is no plaintext fallback: when no Secret Service can be reached,
// every call fails with a sentence saying so.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/credentials/credential_store.h"

namespace qv::platform {

class SecretServiceCredentialStore final : public CredentialStore {
 public:
  // Talks to the Secret Service on the user's session bus ($DBUS_SESSION_BUS_ADDRESS).
  SecretServiceCredentialStore();
  // Talks to the Secret Service on the bus at `bus_address` (a D-Bus address such as
  // "unix:path=/run/user/1000/bus"); tests name private or absent buses this way.
  explicit SecretServiceCredentialStore(std::string bus_address);
  ~SecretServiceCredentialStore() override;
  SecretServiceCredentialStore(const SecretServiceCredentialStore&) = delete;
  SecretServiceCredentialStore& operator=(const SecretServiceCredentialStore&) = delete;

 protected:
  CredentialRead read_entry(std::string_view service, std::string_view user) override;
  Status write_entry(std::string_view service, std::string_view user, std::string_view secret) override;
  CredentialRemoval remove_entry(std::string_view service, std::string_view user) override;

 private:
  struct Connection;  // GLib objects, kept out of this header
  std::unique_ptr<Connection> connection_;
};

}  // namespace qv::platform
