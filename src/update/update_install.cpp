/*
 * Carries one install from a fresh manifest fetch to the request that ends this process. The
 * runtime's installing flag is claimed first; install_claimed then chooses the release, holds the
 * download in memory and checks its digest and signature before anything is written to disk. On
 * disk the staged executable comes first, the pending record second, the swap third and the
 * relaunch last, and a failure in one of the last three tries to undo what the earlier ones left.
 * One install_update overload takes its client and places from the caller, the other fills in the
 * real ones.
 */
#include "update/update_install.h"

#include <sys/stat.h>

#include <charconv>

#include "context/data_folder.h"
#include "context/identity.h"
#include "platform/link_scheme.h"
#include "update/pending_update.h"
#include "update/release_choice.h"
#include "update/release_manifest.h"
#include "update/update_check.h"
#include "update/update_settings.h"
#include "update/update_signature.h"
#include "util/crypto/sha256.h"
#include "util/environment.h"
#include "util/white_space.h"

namespace qv::update {
namespace {

// ASCII letters compared without regard to case; lengths must match.
bool same_digest_text(std::string_view a, std::string_view b) {
  // The loop indexes b by a's length, so unequal lengths must leave here first.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Adding 32 turns 'A' (65) into 'a' (97), while digits pass unchanged: "AB12" matches "ab12".
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// The mode the new executable takes: the running one's, executable by its owner at least.
mode_t executable_mode(const std::filesystem::path& executable) {
  struct stat info {};
  // The mask keeps the nine permission bits and drops set-user-ID, set-group-ID and sticky; a
  // running file of 0644 gives 0744.
  if (::stat(executable.c_str(), &info) == 0) return (info.st_mode & 0777) | S_IXUSR;
  return 0700;
}

// A declared size below 1 GiB becomes the cap, so 5,000,000 declared bytes allow a body of
// 5,000,000. A missing size, or one at or above the limit, gives the limit itself.
std::size_t artifact_cap(const ReleaseFile& file) {
  if (file.size && *file.size < kMaxArtifactBytes) return static_cast<std::size_t>(*file.size);
  return kMaxArtifactBytes;
}

// Only an oversized or broken answer counts as Unreadable; every other failure kind falls to
// Unreachable.
UpdateProblem download_problem(const platform::http::Failure& failure) {
  using platform::http::FailureKind;
  return failure.kind == FailureKind::BodyTooLarge || failure.kind == FailureKind::BrokenResponse
             ? UpdateProblem::Unreadable
             : UpdateProblem::Unreachable;
}

// Held while an install runs: two swaps of one executable at once could leave neither in place.
class InstallClaim {
 public:
  // The exchange returns the former value in one atomic step, so of two threads claiming at once
  // just one sees false and holds the claim.
  explicit InstallClaim(UpdateRuntime& runtime) : runtime_(runtime), held_(!runtime.installing.exchange(true)) {}
  ~InstallClaim() {
    // A refused claim must not clear the flag, which belongs to the install still running.
    if (held_) runtime_.installing.store(false);
  }
  InstallClaim(const InstallClaim&) = delete;
  InstallClaim& operator=(const InstallClaim&) = delete;
  bool held() const { return held_; }
  // Once the executable has been swapped, no other install may start in this process.
  void keep() { held_ = false; }

 private:
  UpdateRuntime& runtime_;
  // False for a refused claim and after keep(); either way the destructor leaves the flag alone.
  bool held_;
};

// Expects a held claim. Each early return leaves the claim to its destructor, so a failed install
// can be tried again.
Result<UpdateState> install_claimed(const UpdateParts& parts, platform::http::HttpClient& client,
                                    const InstallPlaces& places, InstallClaim& claim) {
  // One copy serves the whole install, so the status decision and the branch choice see the same
  // channel even if the settings change meanwhile.
  UpdatePolicy policy = parts.policy.copy();
  FetchResult fetched = fetch_verified_manifest(client, places.service);
  if (auto* problem = std::get_if<UpdateProblem>(&fetched)) {
    return error("update feed failed: " + std::string(problem_name(*problem)));
  }
  auto manifest = read_release_manifest(std::get<std::string>(fetched));
  if (!manifest) return Error{manifest.error()};
  if (!parse_version(running_version())) return error("invalid running version");
  std::optional<Version> current = current_update_version(policy);
  if (!current) return error("invalid running version");
  const unsigned bucket = rollout_bucket(policy.device_id.value_or(""));
  UpdateStatus status = decide_update_status(*current, *manifest, policy, kPlatformKey, bucket);
  const auto* available = std::get_if<StatusAvailable>(&status);
  if (available == nullptr || !available->release.installable) {
    return error("no installable update is currently available");
  }
  const Version offered = available->release.version;
  // The status carries the offer's description but not its file, so the branch is chosen again
  // from the same manifest to reach the path, digest and signature.
  auto chosen = choose_branch(*manifest, kPlatformKey, policy.channel, *current);
  const Release* release = chosen ? newest_release(*chosen->branch) : nullptr;
  if (release == nullptr) return error("the update disappeared from the manifest");
  const ReleaseFile* file = full_artifact(*release);
  if (file == nullptr) return error("the release has no full artifact");
  // Checked before the download, as is the version's fitness for a file name, so a release that
  // must be refused costs no transfer.
  if (is_blank(file->sig)) return error("the release artifact is unsigned");
  if (!version_names_a_file(offered)) return error("the offered version cannot name a file: " + version_text(offered));

  platform::http::Request request;
  request.url = places.service.base_url + "/" + std::string(kPlatformKey) + "/" + chosen->channel + "/" + file->path;
  request.ca_file = places.service.ca_file;
  request.max_body_bytes = artifact_cap(*file);
  request.stall_limit = places.stall;
  // The stall period also bounds connecting: 30 seconds for both unless the environment changes
  // it.
  request.connect_timeout = places.stall.period;
  platform::http::Outcome downloaded = client.fetch(request);
  if (!downloaded) {
    const platform::http::Failure& failure = downloaded.failure();
    // Stored before the event goes out, so a listener that asks for the state on hearing it finds
    // this failure.
    parts.runtime.set_status(
        StatusFailed{download_problem(failure), "could not download " + request.url + ": " + failure.message});
    parts.shell.emit_all("update-changed", Json(nullptr));
    return error(failure.message);
  }
  const std::string& body = downloaded->body;
  crypto::Sha256Digest digest = crypto::sha256(body);
  const std::string digest_text = crypto::to_hex(digest);
  if (!same_digest_text(trim_white_space(file->sha256), digest_text)) {
    return error("artifact digest mismatch: expected " + file->sha256 + ", got " + digest_text);
  }
  // The signature covers the 32 raw digest bytes, neither the body nor the hexadecimal text;
  // passing either of those would make valid artifacts fail.
  if (auto verified = verify_signature_with_key(places.service.key_text,
                                                std::span<const std::uint8_t>(digest.data(), digest.size()), file->sig);
      !verified) {
    return error("artifact signature refused: " + verified.error());
  }

  const std::filesystem::path& executable = places.executable;
  if (executable.empty()) return error("the running executable's path is unknown");
  if (places.data_folder.empty()) return error("unknown path");
  if (executable.filename().empty()) return error("the running executable has no file name");
  std::error_code ec;
  // A folder that already exists is no error. This comes before staging, so a failure here leaves
  // no staged file behind.
  std::filesystem::create_directories(updates_folder(places.data_folder), ec);
  if (ec) return error(ec.message());
  // Staged beside the executable, so the swap is one rename on its own file system, wherever the data
  // folder lies.
  const std::filesystem::path staged = staged_executable_path(executable, offered);
  if (auto written = write_file_durably(staged, body, executable_mode(executable)); !written) {
    return error("could not stage the update beside " + executable.string() + ": " + written.error());
  }
  const std::filesystem::path old_path = old_executable_path(executable);
  const std::filesystem::path record_path = pending_record_path(places.data_folder);
  // Written before the swap: should the process die in between, the record already names the
  // version, the digest and both paths.
  PendingUpdate record{offered, digest_text, old_path.string(), staged.string()};
  if (auto recorded = write_pending_update(record_path, record); !recorded) {
    std::filesystem::remove(staged, ec);
    return Error{recorded.error()};
  }
  if (auto swapped = swap_executable(executable, staged, old_path); !swapped) {
    std::filesystem::remove(staged, ec);
    std::filesystem::remove(record_path, ec);
    return Error{swapped.error()};
  }
  // The new process starts while this one still runs, so a failed start can be answered by putting
  // the old executable back. The record is removed after that, and thus still names the paths
  // during the restore.
  if (auto started = places.relaunch(executable); !started) {
    restore_previous_executable(executable, old_path);
    std::filesystem::remove(record_path, ec);
    return error("could not relaunch Quorvane: " + started.error());
  }
  // Kept before the exit is requested, because this process may live on for a while and must not
  // begin a second swap.
  claim.keep();
  places.request_exit();
  return current_update_state(parts);
}

}  // namespace

Result<UpdateState> install_update(const UpdateParts& parts, platform::http::HttpClient& client,
                                   const InstallPlaces& places) {
  InstallClaim claim(parts.runtime);
  if (!claim.held()) return error("an update is already being installed");
  return install_claimed(parts, client, places, claim);
}

platform::http::StallLimit artifact_stall_limit() {
  platform::http::StallLimit limit{kArtifactMinBytesPerSecond, kArtifactStallPeriod};
  if (auto text = env_var(kStallSecondsVariable)) {
    int seconds = 0;
    // Parsing stops at the first character that is no digit, so the end is compared too: "45"
    // gives 45 seconds, while "45s", "0" and "3601" keep the default.
    auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), seconds);
    if (failure == std::errc() && end == text->data() + text->size() && seconds >= 1 && seconds <= 3600) {
      limit.period = std::chrono::seconds(seconds);
    }
  }
  return limit;
}

Result<UpdateState> install_update(const UpdateParts& parts) {
  platform::Shell& shell = parts.shell;
  platform::http::CurlHttpClient client;
  // The values are matched by position and must follow the field order of InstallPlaces.
  InstallPlaces places{configured_update_service(),
                       context::data_dir(),
                       platform::current_executable(),
                       relaunch_executable,
                       [&shell] { shell.run_on_main([&shell] { shell.request_exit(); }); },
                       artifact_stall_limit()};
  return install_update(parts, client, places);
}

}  // namespace qv::update
