// Secrets made of the system's random source, as hex digits.
#pragma once

#include <cstddef>
#include <string>

namespace qv {

// `bytes` random bytes as 2 * `bytes` lower-case hex digits; ends the process when the system's random
// source fails.
std::string random_hex(std::size_t bytes);

}  // namespace qv
