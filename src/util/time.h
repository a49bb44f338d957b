// Time as the profile files and payloads hold it: milliseconds since the Unix epoch.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

// The current time in ms since the epoch, 0 when the clock is before the epoch. Tests replace the
// clock with set_clock_for_testing.
std::uint64_t now_ms();
void set_clock_for_testing(std::function<std::uint64_t()> clock);  // empty: the system clock again

}  // namespace qv
