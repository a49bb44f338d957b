/*
 * Each public call passes the main-thread check, then the check for empty names, and only then
 * reaches the backend's read_entry, write_entry or remove_entry, so a backend reached this way
 * gets two non-empty names. The probe is one slot for the whole process, read and replaced under
 * one mutex.
 */
#include "platform/credentials/credential_store.h"

#include <mutex>
#include <optional>

#include "util/log.h"

namespace qv::platform {

namespace {

// Built on first use, like the probe below, so neither depends on the order in which statics of
// different source files are initialised.
std::mutex& probe_lock() {
  static std::mutex lock;
  return lock;
}

std::function<bool()>& probe_slot() {
  static std::function<bool()> probe;
  return probe;
}

// An empty name is always a caller's mistake; refuse it rather than keep an entry nobody asks for.
std::optional<std::string> refuse_names(std::string_view service, std::string_view user) {
  if (service.empty() || user.empty()) return "The credential's service and user names must not be empty.";
  return std::nullopt;
}

}  // namespace

void set_main_thread_probe(std::function<bool()> probe) {
  std::lock_guard lock(probe_lock());
  probe_slot() = std::move(probe);
}

void require_off_main_thread(std::string_view what) {
  // Copied under the lock but called after its release, so a probe that itself installs another
  // one does not deadlock on the mutex.
  std::function<bool()> probe;
  {
    std::lock_guard lock(probe_lock());
    probe = probe_slot();
  }
  if (probe && probe()) fatal("quorvane: " + std::string(what) + " was called on the main thread");
}

CredentialRead CredentialStore::get(std::string_view service, std::string_view user) {
  require_off_main_thread("the credential store");
  if (auto refused = refuse_names(service, user)) return CredentialRead::failed(*refused);
  return read_entry(service, user);
}

Status CredentialStore::set(std::string_view service, std::string_view user, std::string_view secret) {
  require_off_main_thread("the credential store");
  if (auto refused = refuse_names(service, user)) return error(*refused);
  return write_entry(service, user, secret);
}

CredentialRemoval CredentialStore::remove(std::string_view service, std::string_view user) {
  require_off_main_thread("the credential store");
  if (auto refused = refuse_names(service, user)) return CredentialRemoval::failed(*refused);
  return remove_entry(service, user);
}

}  // namespace qv::platform
