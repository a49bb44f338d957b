// Random bytes from the system's cryptographic source (getrandom), behind a seam tests can replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::crypto {

// Fills `out` completely, or answers false when the source fails (then `out` holds no usable bytes).
bool fill_random(std::span<std::uint8_t> out);

// `count` random bytes, or none when the source fails.
std::optional<std::vector<std::uint8_t>> random_bytes(std::size_t count);

// The seam: a function that fills its argument completely and answers true, or answers false.
// Tests install a fixed or failing source; nullptr restores the system source. Not meant to be
// swapped while other threads draw random bytes.
using RandomSource = bool (*)(std::span<std::uint8_t> out);
void set_random_source_for_testing(RandomSource source);

// The system source itself: getrandom(2) without flags, so it blocks only until the kernel's pool is
// first initialised, and retried on interruption and short reads.
bool system_random(std::span<std::uint8_t> out);

}  // namespace qv::crypto
