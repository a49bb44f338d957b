// Direct JSON text for the one large profile file (the history, up to 5,000 entries, rewritten on
// every page load): appending to one string is several times faster than building a JSON tree and
// dumping it. The output is byte for byte what the JSON library's compact dump writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::store {

// Appends `text` as a JSON string: quotes, backslash and control characters escaped as the library
// does (\b \f \n \r \t, others \u00xx), everything else as is. Text that is not valid UTF-8 goes through
// the library's own replacement so the result is the same.
void append_json_string(std::string& out, std::string_view text);

inline void append_json_u64(std::string& out, std::uint64_t value) { out += std::to_string(value); }

}  // namespace qv::store
