/*
 * Turns a manifest, the running version and the policy into one update status.
 * decide_update_status settles on a branch through choose_branch, takes its newest release that is
 * not revoked, then runs a chain of tests in which the first match gives the answer. No state is
 * kept. The pointers passed between the functions point into the caller's manifest, which must
 * stay alive and unchanged while they are used.
 */
#include "update/release_choice.h"

#include "util/crypto/sha256.h"
#include "util/white_space.h"

namespace qv::update {

UpdateChannel derived_channel(const Version& version) {
  if (!version.pre_release) return UpdateChannel::Stable;
  // The prefix counts only at position 0 and in lower case: "exp.2" is Experimental, while
  // "rc.exp" and "Exp.2" are Preview.
  if (version.pre_release->rfind("exp", 0) == 0) return UpdateChannel::Experimental;
  return UpdateChannel::Preview;
}

unsigned rollout_bucket(std::string_view device_id) {
  crypto::Sha256Digest digest = crypto::sha256(device_id);
  // Two bytes give 0..65535: 0x01 0x2C is 300, so bucket 0. An identifier keeps its bucket, so
  // raising a release's rollout only adds devices.
  return ((static_cast<unsigned>(digest[0]) << 8) | digest[1]) % 100;
}

const Branch* find_branch(const ReleaseManifest& manifest, std::string_view platform_key, std::string_view channel) {
  auto platform = manifest.platforms.find(std::string(platform_key));
  if (platform == manifest.platforms.end()) return nullptr;
  auto branch = platform->second.branches.find(std::string(channel));
  return branch == platform->second.branches.end() ? nullptr : &branch->second;
}

const Release* newest_release(const Branch& branch) {
  const Release* newest = nullptr;
  for (const Release& release : branch.releases) {
    if (release.revoked) continue;
    if (newest == nullptr || !(release.version < newest->version)) newest = &release;
  }
  return newest;
}

std::optional<ChosenBranch> choose_branch(const ReleaseManifest& manifest, std::string_view platform_key,
                                          UpdateChannel policy_channel, const Version& current) {
  const std::string policy_name(channel_word(policy_channel));
  if (const Branch* branch = find_branch(manifest, platform_key, policy_name);
      branch != nullptr && newest_release(*branch) != nullptr) {
    return ChosenBranch{policy_name, branch};
  }
  const std::string current_name(channel_word(derived_channel(current)));
  // The policy channel has just proved missing, empty or wholly revoked, so looking up the same
  // name again would give nothing new.
  if (current_name == policy_name) return std::nullopt;
  // This branch is not tested for a usable release; the caller must expect newest_release to find
  // none in it.
  if (const Branch* branch = find_branch(manifest, platform_key, current_name))
    return ChosenBranch{current_name, branch};
  return std::nullopt;
}

const ReleaseFile* full_artifact(const Release& release) {
  for (const ReleaseFile& file : release.files) {
    if (file.type == "full") return &file;
  }
  return nullptr;
}

namespace {

// The newest release of any branch of any platform, for a manifest with nothing for this one.
UpdateStatus scan_other_platforms(const ReleaseManifest& manifest) {
  std::optional<Version> highest;
  for (const auto& [key, platform] : manifest.platforms) {
    for (const auto& [name, branch] : platform.branches) {
      if (const Release* release = newest_release(branch); release && (!highest || *highest < release->version)) {
        highest = release->version;
      }
    }
  }
  if (highest) return StatusNotForThisPlatform{*highest};
  return StatusUpToDate{};
}

}  // namespace

UpdateStatus decide_update_status(const Version& current, const ReleaseManifest& manifest, const UpdatePolicy& policy,
                                  std::string_view platform_key, unsigned bucket) {
  auto chosen = choose_branch(manifest, platform_key, policy.channel, current);
  const Release* candidate = chosen ? newest_release(*chosen->branch) : nullptr;
  if (candidate == nullptr) return scan_other_platforms(manifest);
  if (!(current < candidate->version)) return StatusUpToDate{};
  // Comes before the rollout test, so a version below min_from gets this answer whatever its
  // bucket.
  if (candidate->min_from && current < *candidate->min_from) return StatusCannotInstall{candidate->version};
  // Buckets run 0..99: a rollout of 25 admits 0..24, 100 admits every bucket and 0 admits none.
  if (candidate->rollout <= bucket) return StatusUpToDate{};
  if (policy.skipped_version && *policy.skipped_version == candidate->version) return StatusSkipped{candidate->version};
  const ReleaseFile* full = full_artifact(*candidate);
  // A release without a full file is still Available, with both file flags false. The signature
  // flag says only that one is present, not that it verifies.
  OfferedRelease offered{candidate->version,  candidate->notes,
                         candidate->released, full != nullptr && !is_blank(full->sig),
                         full != nullptr,     candidate->reboot};
  return StatusAvailable{std::move(offered)};
}

}  // namespace qv::update
