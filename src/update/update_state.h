// The update state the chrome sees: the runtime's last outcome joined with the stored policy and the
// running version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "update/update_policy.h"
#include "update/update_runtime.h"
#include "util/json.h"

namespace qv::update {

struct UpdateState {
  std::string current_version;
  UpdateChannel channel = UpdateChannel::Stable;
  bool auto_check = true;
  bool checking = false;
  std::optional<std::uint64_t> last_checked;
  UpdateStatus status;
};

// The running version the update code compares with: the installed version the last update recorded
// when it is above the built-in one, else the built-in one; none when neither reads.
std::optional<Version> current_update_version(const UpdatePolicy& policy);

// A snapshot: `checking` is read before the status, so a snapshot taken while a check finishes may show
// checking together with the new status.
UpdateState snapshot_update_state(const UpdatePolicy& policy, const UpdateRuntime& runtime);

// {"currentVersion","channel","autoCheck","checking","lastChecked","status":{"kind",...}} in this order.
Json write_update_state(const UpdateState& state);
Json write_update_status(const UpdateStatus& status);

// "Unreachable", "Unreadable", "Untrusted".
std::string_view problem_name(UpdateProblem problem);

}  // namespace qv::update
