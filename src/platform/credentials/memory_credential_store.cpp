/*
 * Keeps secrets in a map keyed by the (service, user) pair, with one mutex guarding both the map
 * and the failure sentence. Reads, writes and removals look at the failure sentence before they
 * touch the map.
 */
#include "platform/credentials/memory_credential_store.h"

namespace qv::platform {

void MemoryCredentialStore::fail_with(std::optional<std::string> sentence) {
  std::lock_guard lock(lock_);
  failure_ = std::move(sentence);
}

std::optional<std::string> MemoryCredentialStore::peek(std::string_view service, std::string_view user) const {
  std::lock_guard lock(lock_);
  auto found = entries_.find(Key(service, user));
  if (found == entries_.end()) return std::nullopt;
  // The result is a copy made while the lock is held, so a later write or removal cannot change
  // it.
  return found->second;
}

std::size_t MemoryCredentialStore::entry_count() const {
  std::lock_guard lock(lock_);
  return entries_.size();
}

CredentialRead MemoryCredentialStore::read_entry(std::string_view service, std::string_view user) {
  std::lock_guard lock(lock_);
  if (failure_) return CredentialRead::failed(*failure_);
  auto found = entries_.find(Key(service, user));
  if (found == entries_.end()) return CredentialRead::missing();
  return CredentialRead::found(found->second);
}

Status MemoryCredentialStore::write_entry(std::string_view service, std::string_view user, std::string_view secret) {
  std::lock_guard lock(lock_);
  if (failure_) return error(*failure_);
  entries_[Key(service, user)] = std::string(secret);
  return ok_status();
}

CredentialRemoval MemoryCredentialStore::remove_entry(std::string_view service, std::string_view user) {
  std::lock_guard lock(lock_);
  if (failure_) return CredentialRemoval::failed(*failure_);
  // Erasing by key returns 0 or 1 in a map, so removing the same pair twice gives removed, then
  // missing.
  return entries_.erase(Key(service, user)) == 1 ? CredentialRemoval::removed() : CredentialRemoval::missing();
}

}  // namespace qv::platform
