// The update check: fetch the signed manifest, verify it with the update key, read it, and keep the
// release choice's answer as the runtime's status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "platform/http/http_client.h"
#include "platform/shell.h"
#include "update/update_policy.h"
#include "update/update_runtime.h"
#include "update/update_state.h"

namespace qv::update {

inline constexpr std::uint64_t kDayMs = 86'400'000;
// The manifest and its signature are read whole; answers beyond these sizes are refused unread.
inline constexpr std::size_t kMaxManifestBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMaxSignatureBytes = 4096;

// How the updater reaches the stored policy, which lives in the profile's settings. Placed in the
// managed state by the setup step. Each setter assigns under the settings lock and then saves.
struct PolicyAccess {
  std::function<UpdatePolicy()> copy;
  std::function<void(const std::string&)> set_device_id;
  std::function<void(std::uint64_t)> set_last_checked;
};

// What a check or an install works on: the shell (its workers and events), the stored policy and this
// run's update state. The caller hands them in.
struct UpdateParts {
  platform::Shell& shell;
  PolicyAccess& policy;
  UpdateRuntime& runtime;
};

// Whether a start at `now` runs the daily check: automatic checks on, and the last check missing, in
// the future, or at least a day old.
bool automatic_check_due(bool auto_check, std::optional<std::uint64_t> last_checked, std::uint64_t now);

// 32 lower-case hexadecimal characters from 16 random bytes (or, when the random source fails, from a
// digest of the time and the process id).
std::string new_device_id();

// The service a check or install talks to: its address, the key that decides what is trusted, and the
// certificate authorities of its TLS (none: the system's).
struct UpdateService {
  std::string base_url;
  std::string key_text;
  std::optional<std::filesystem::path> ca_file;
};

// This build's service: the configured address and the compiled-in key.
UpdateService configured_update_service();

// A GET of the update service: the User-Agent "Quorvane/<built-in version>", 20 seconds for the whole
// exchange, redirects followed, at most `max_bytes` of body.
platform::http::Request update_request(const UpdateService& service, std::string url, std::size_t max_bytes);

// One GET: the body, or the problem (no answer or a status outside 200..299: Unreachable; an answer
// whose body could not be read: Unreadable).
using FetchResult = std::variant<std::string, UpdateProblem>;
FetchResult fetch_bytes(platform::http::HttpClient& client, const platform::http::Request& request);

// The manifest, then its signature, verified over the manifest's exact bytes with the update key.
FetchResult fetch_verified_manifest(platform::http::HttpClient& client, const UpdateService& service);

// The check. None when another check was running (nothing done); else the state at its end, after
// "update-changed" has gone out.
std::optional<UpdateState> run_update_check(const UpdateParts& parts, platform::http::HttpClient& client,
                                            const UpdateService& service);

// Starts the check as a task and returns at once; nobody waits for it.
void spawn_update_check(const UpdateParts& parts);

// The state now, from the policy access and the runtime.
UpdateState current_update_state(const UpdateParts& parts);

}  // namespace qv::update
