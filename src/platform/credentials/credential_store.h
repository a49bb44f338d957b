// The system credential store as the core sees it: one text secret per (service, user) pair.
//
// Every call blocks (a D-Bus round trip, maybe an unlock prompt) and must run off the main thread,
// in a blocking job; a call on the main thread ends the process (see `set_main_thread_probe`).
// The three outcomes of a read and of a removal are told apart: an entry that is not there is
// "missing", never a failure, and a store that cannot be reached is a failure, never "missing".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace qv::platform {

// The sign-in's entries: one service name, two user names.
inline constexpr std::string_view kMirravelIdCredentialService = "com.brimcastle.quorvane.mirravel-id";
inline constexpr std::string_view kPendingPkceUser = "pending-pkce";
inline constexpr std::string_view kSupabaseSessionUser = "supabase-session";

struct CredentialRead {
  enum class Outcome { Found, Missing, Failed };
  Outcome outcome = Outcome::Missing;
  std::string secret;   // when Found
  std::string failure;  // when Failed: a whole sentence describing the store's fault

  static CredentialRead found(std::string secret) { return {Outcome::Found, std::move(secret), {}}; }
  static CredentialRead missing() { return {Outcome::Missing, {}, {}}; }
  static CredentialRead failed(std::string sentence) { return {Outcome::Failed, {}, std::move(sentence)}; }
  bool is_found() const { return outcome == Outcome::Found; }
  bool is_missing() const { return outcome == Outcome::Missing; }
  bool is_failed() const { return outcome == Outcome::Failed; }
};

struct CredentialRemoval {
  enum class Outcome { Removed, Missing, Failed };
  Outcome outcome = Outcome::Missing;
  std::string failure;  // when Failed: a whole sentence

  static CredentialRemoval removed() { return {Outcome::Removed, {}}; }
  static CredentialRemoval missing() { return {Outcome::Missing, {}}; }
  static CredentialRemoval failed(std::string sentence) { return {Outcome::Failed, std::move(sentence)}; }
  bool is_removed() const { return outcome == Outcome::Removed; }
  bool is_missing() const { return outcome == Outcome::Missing; }
  bool is_failed() const { return outcome == Outcome::Failed; }
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // The secret of the entry, missing when there is none, or a failure sentence.
  CredentialRead get(std::string_view service, std::string_view user);
  // Stores `secret` as the entry's whole content, creating it or replacing the earlier one.
  Status set(std::string_view service, std::string_view user, std::string_view secret);
  // Removes the entry: removed, missing when there was none, or a failure sentence.
  CredentialRemoval remove(std::string_view service, std::string_view user);

 protected:
  virtual CredentialRead read_entry(std::string_view service, std::string_view user) = 0;
  virtual Status write_entry(std::string_view service, std::string_view user, std::string_view secret) = 0;
  virtual CredentialRemoval remove_entry(std::string_view service, std::string_view user) = 0;
};

// The guard against blocking on the main thread. The shell installs a probe at start-up, before any
// blocking job runs (the GTK shell: `[shell] { return shell->is_main_thread(); }`); with no probe
// (unit tests) nothing is checked. Every CredentialStore call asks the probe first and ends the
// process with one stderr line when it answers true: such a call would freeze the windows.
void set_main_thread_probe(std::function<bool()> probe);
// Ends the process when the probe says this is the main thread; `what` names the caller.
void require_off_main_thread(std::string_view what);

}  // namespace qv::platform
