/*
 * Runs one update check from download to stored status. run_update_check claims the runtime's
 * `checking` flag; check_status then makes sure there is a device identifier, fetches the manifest
 * and its signature, verifies, parses and asks decide_update_status for the answer. The order
 * matters: nothing is parsed before the signature has verified, and the time of the check is
 * recorded only after parsing. Each outcome, failures included, is stored in the shared runtime
 * and announced to the shell.
 */
#include "update/update_check.h"

#include <unistd.h>

#include <chrono>

#include "context/identity.h"
#include "update/release_choice.h"
#include "update/release_manifest.h"
#include "update/update_settings.h"
#include "update/update_signature.h"
#include "util/crypto/random.h"
#include "util/crypto/sha256.h"
#include "util/environment.h"
#include "util/time.h"

namespace qv::update {

bool automatic_check_due(bool auto_check, std::optional<std::uint64_t> last_checked, std::uint64_t now) {
  if (!auto_check) return false;
  // A last check that lies in the future, as after the clock was set back, counts as due; without
  // the first comparison the unsigned difference would wrap. A gap of exactly kDayMs is due as
  // well.
  if (last_checked && now >= *last_checked && now - *last_checked < kDayMs) return false;
  return true;
}

// Gives 32 hex digits on either path, since both end in 16 bytes.
std::string new_device_id() {
  if (auto bytes = crypto::random_bytes(16)) return crypto::to_hex(*bytes);
  // No random source: a digest of the time in nanoseconds (16 bytes) and the process id (4 bytes).
  std::uint8_t seed[20] = {};
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  std::uint64_t nanos =
      since_epoch.count() < 0
          ? 0
          : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
  // Big-endian: the lowest byte goes to seed[15] and the highest to seed[8], while seed[0..7] stay
  // zero. The process id fills seed[16..19] in the same way.
  for (int i = 0; i < 8; ++i) seed[15 - i] = static_cast<std::uint8_t>(nanos >> (8 * i));
  auto pid = static_cast<std::uint32_t>(::getpid());
  for (int i = 0; i < 4; ++i) seed[19 - i] = static_cast<std::uint8_t>(pid >> (8 * i));
  crypto::Sha256Digest digest = crypto::sha256(std::span<const std::uint8_t>(seed, sizeof seed));
  return crypto::to_hex(std::span<const std::uint8_t>(digest.data(), 16));
}

UpdateService configured_update_service() {
  UpdateService service{update_base_url(), std::string(update_key_text()), std::nullopt};
  if (auto authorities = env_var(kCaFileVariable)) service.ca_file = *authorities;
  return service;
}

platform::http::Request update_request(const UpdateService& service, std::string url, std::size_t max_bytes) {
  platform::http::Request request;
  request.url = std::move(url);
  request.headers.push_back({"User-Agent", std::string(context::kProductName) + "/" + std::string(running_version())});
  request.total_timeout = std::chrono::seconds(20);
  request.max_body_bytes = max_bytes;
  request.ca_file = service.ca_file;
  return request;
}

FetchResult fetch_bytes(platform::http::HttpClient& client, const platform::http::Request& request) {
  platform::http::Outcome outcome = client.fetch(request);
  if (!outcome) {
    // An answer outside the success range counts as no answer, whatever then became of its body.
    const auto& failure = outcome.failure();
    // head_received() is asked first because without a head there may be no status to read. A 404
    // is Unreachable; a 200 whose body then fails is Unreadable.
    if (!failure.head_received() || *failure.status < 200 || *failure.status > 299) return UpdateProblem::Unreachable;
    return UpdateProblem::Unreadable;
  }
  if (outcome->status < 200 || outcome->status > 299) return UpdateProblem::Unreachable;
  return std::move(outcome.response().body);
}

FetchResult fetch_verified_manifest(platform::http::HttpClient& client, const UpdateService& service) {
  const std::string& base = service.base_url;
  FetchResult manifest = fetch_bytes(client, update_request(service, base + "/manifest.json", kMaxManifestBytes));
  if (std::holds_alternative<UpdateProblem>(manifest)) return manifest;
  FetchResult signature = fetch_bytes(client, update_request(service, base + "/manifest.json.sig", kMaxSignatureBytes));
  if (std::holds_alternative<UpdateProblem>(signature)) return signature;
  const std::string& signature_text = std::get<std::string>(signature);
  // Signature text that is not UTF-8 counts as a bad signature, not as an unreadable answer.
  if (utf8_problem(signature_text)) return UpdateProblem::Untrusted;
  const std::string& bytes = std::get<std::string>(manifest);
  // A view of the downloaded bytes, not a copy: the signature covers them exactly, so they must
  // not be altered or moved away before the check.
  std::span<const std::uint8_t> message(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!verify_signature_with_key(service.key_text, message, signature_text)) return UpdateProblem::Untrusted;
  return manifest;
}

namespace {

// Steps after the claim: the status this check stores.
UpdateStatus check_status(PolicyAccess& access, platform::http::HttpClient& client, const UpdateService& service) {
  UpdatePolicy policy = access.copy();
  if (!policy.device_id) {
    // Set in the local copy, which the rollout bucket below reads, and stored before the download,
    // so the identifier is handed to the policy even when this check fails.
    policy.device_id = new_device_id();
    access.set_device_id(*policy.device_id);
  }
  FetchResult fetched = fetch_verified_manifest(client, service);
  if (auto* problem = std::get_if<UpdateProblem>(&fetched)) {
    return StatusFailed{*problem, "could not read " + service.base_url + "/manifest.json"};
  }
  auto manifest = read_release_manifest_text(std::get<std::string>(fetched));
  if (!manifest) return StatusFailed{UpdateProblem::Unreadable, manifest.error()};
  // Failures above return without reaching this, so automatic_check_due does not count them as a
  // check and a new try need not wait a day.
  access.set_last_checked(now_ms());
  std::optional<Version> current = current_update_version(policy);
  if (!current) return StatusFailed{UpdateProblem::Unreadable, "invalid running version"};
  return decide_update_status(*current, *manifest, policy, kPlatformKey, rollout_bucket(*policy.device_id));
}

}  // namespace

std::optional<UpdateState> run_update_check(const UpdateParts& parts, platform::http::HttpClient& client,
                                            const UpdateService& service) {
  auto& runtime = parts.runtime;
  // The exchange tests and claims in one step, so of two simultaneous calls one goes on and the
  // other returns none, without a download or an event.
  if (runtime.checking.exchange(true)) return std::nullopt;
  auto& access = parts.policy;
  runtime.set_status(check_status(access, client, service));
  // Cleared after the status is stored, so the next check cannot overlap that write, and before
  // the snapshot, so the snapshot is not taken during the claim.
  runtime.checking.store(false);
  UpdateState state = snapshot_update_state(access.copy(), runtime);
  // The event carries no state; a listener has to ask for it, as through current_update_state.
  parts.shell.emit_all("update-changed", Json(nullptr));
  return state;
}

void spawn_update_check(const UpdateParts& parts) {
  // `parts` is captured by copy because the job may run after this call has returned. The returned
  // state is dropped; the event tells the listeners.
  parts.shell.workers().post([parts] {
    platform::http::CurlHttpClient client;
    run_update_check(parts, client, configured_update_service());
  });
}

UpdateState current_update_state(const UpdateParts& parts) {
  return snapshot_update_state(parts.policy.copy(), parts.runtime);
}

}  // namespace qv::update
