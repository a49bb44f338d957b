// SipHash-1-3 (one compression round, three finalisation rounds) of one 64-bit number, the keyed hash
// the page bridge's per-run token is made from.
#pragma once

#include <cstdint>

namespace qv::crypto {

struct SipKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// The 64-bit digest of `value`'s eight little-endian bytes under `key` (whose halves are likewise
// taken little-endian).
std::uint64_t siphash13_u64(SipKey key, std::uint64_t value);

}  // namespace qv::crypto
