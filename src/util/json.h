// JSON for the profile files and the chrome's payloads. Member order is kept as written
// (ordered_json), and reading is strict: no byte-order mark, no trailing text, no member given twice.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace qv {

using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects a document may have; far above any profile file or
// message the program writes or reads.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Parses one JSON document. Refuses a UTF-8 byte-order mark, text after the value, an object
// with a member named twice and nesting deeper than kMaxJsonDepth. The error names what was
// wrong ("duplicate field `outcome`", "nesting deeper than 512 levels", the reader's syntax
// message, ...); a value it quotes is cut as cut_for_quote does.
Result<Json> parse_json_strict(std::string_view text);

// Describes a value the way the reading errors quote it: null, boolean `true`, integer `5`,
// floating point `1.5`, string "abc", sequence, map.
std::string describe_json_value(const Json& value);

// "invalid type: {}, expected {}".
std::string invalid_type(const Json& value, std::string_view expected);
// "invalid value: {}, expected {}".
std::string invalid_value(const Json& value, std::string_view expected);
// "missing field `{}`".
std::string missing_field(std::string_view name);
// "unknown variant `{}`, expected one of `a`, `b`".
std::string unknown_variant(std::string_view word, std::initializer_list<std::string_view> accepted);

// Typed readers of one value, with the errors above.
Result<std::string> read_string(const Json& value);
Result<bool> read_bool(const Json& value);
Result<std::uint64_t> read_u64(const Json& value);
Result<double> read_f64(const Json& value);
// A non-negative integer that fits the machine word (size_t).
Result<std::size_t> read_index(const Json& value);

// `value` as JSON, or null when there is none.
template <class T>
Json json_or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Reads the JSON array `value` element by element with `read_one` (const Json& -> Result<T>), in order.
// Not an array fails with "invalid type: {}, expected a sequence"; otherwise the first element that
// fails gives its error.
template <class T, class ReadOne>
Result<std::vector<T>> read_records(const Json& value, ReadOne&& read_one) {
  if (!value.is_array()) return error(invalid_type(value, "a sequence"));
  std::vector<T> records;
  records.reserve(value.size());
  for (const Json& element : value) {
    Result<T> record = read_one(element);
    if (!record) return error(record.error());
    records.push_back(std::move(*record));
  }
  return records;
}

// Compact text, no white space (Json::dump() with defaults keeps UTF-8 as is).
std::string to_compact_text(const Json& value);
// Pretty text with two-space indentation, as the profile files are written.
std::string to_pretty_text(const Json& value);

}  // namespace qv
