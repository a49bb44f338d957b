// The automatic update check.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/shell.h"

namespace qv::update {

inline constexpr std::uint64_t kDayMs = 86'400'000;

// Whether a start at `now` runs the daily check: automatic checks on, and the last check missing, in
// the future, or at least a day old.
bool automatic_check_due(bool auto_check, std::optional<std::uint64_t> last_checked, std::uint64_t now);

// Starts the update check as a task and returns at once. The release manifest is not read yet: the
// task ends without a result until the update service is built.
void spawn_update_check(platform::Shell& shell);

}  // namespace qv::update
