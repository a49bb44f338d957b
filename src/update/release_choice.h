// The release choice: a verified manifest, the current version and the policy give the status the
// user sees. Pure: it reads its inputs and changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/release_manifest.h"
#include "update/update_policy.h"
#include "update/update_runtime.h"

namespace qv::update {

// The channel a version belongs to: none without a pre-release is Stable; a pre-release whose first
// three bytes are "exp" is Experimental; any other pre-release is Preview.
UpdateChannel derived_channel(const Version& version);

// 0..99 from the device identifier: the first two bytes of its SHA-256, big-endian, modulo 100.
unsigned rollout_bucket(std::string_view device_id);

// platforms[platform_key].branches[channel], or none.
const Branch* find_branch(const ReleaseManifest& manifest, std::string_view platform_key, std::string_view channel);

// The newest release that is not revoked; among equal versions the later one. None when there is none.
const Release* newest_release(const Branch& branch);

struct ChosenBranch {
  std::string channel;  // the key of the branch used
  const Branch* branch;
};

// The policy channel's branch when it holds a release that is not revoked; else the branch of the
// current version's channel, when that is another channel and the branch exists.
std::optional<ChosenBranch> choose_branch(const ReleaseManifest& manifest, std::string_view platform_key,
                                          UpdateChannel policy_channel, const Version& current);

// The first file whose type is exactly "full", or none.
const ReleaseFile* full_artifact(const Release& release);

// The status for this installation: UpToDate, Available, NotForThisPlatform, CannotInstall or Skipped.
UpdateStatus decide_update_status(const Version& current, const ReleaseManifest& manifest, const UpdatePolicy& policy,
                                  std::string_view platform_key, unsigned bucket);

}  // namespace qv::update
