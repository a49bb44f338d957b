// An in-memory credential store for tests: entries live in a map; `fail_with` makes every call fail
// with a given sentence, as an unreachable Secret Service would.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/credentials/credential_store.h"

namespace qv::platform {

class MemoryCredentialStore final : public CredentialStore {
 public:
  // While set, every call fails with `sentence` and leaves the entries as they are; none restores.
  void fail_with(std::optional<std::string> sentence);

  // Test inspection, bypassing the failure switch and the main-thread guard.
  std::optional<std::string> peek(std::string_view service, std::string_view user) const;
  std::size_t entry_count() const;

 protected:
  CredentialRead read_entry(std::string_view service, std::string_view user) override;
  Status write_entry(std::string_view service, std::string_view user, std::string_view secret) override;
  CredentialRemoval remove_entry(std::string_view service, std::string_view user) override;

 private:
  using Key = std::pair<std::string, std::string>;
  mutable std::mutex lock_;
  std::map<Key, std::string> entries_;
  std::optional<std::string> failure_;
};

}  // namespace qv::platform
