// The reader shared by the sign-in's JSON records (the pending sign-in, the token answer, the stored
// session, the database rows): a record is an object whose members may come in any order, unknown
// ones skipped, or an array of its values in the order of its table. A member given twice never gets
// here: the strict JSON reader refuses it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace qv::mirravel_id {

struct FieldRule {
  std::string_view name;
  bool required;
};

// The record's values in the order of `fields`: a missing optional member reads as null; a missing
// required member fails. The array form must hold exactly one value per field.
Result<std::vector<Json>> read_record_fields(const Json& value, std::span<const FieldRule> fields);

// Typed values of one field.
Result<std::string> text_value(const Json& value);
Result<std::optional<std::string>> optional_text_value(const Json& value);  // null gives none
// A JSON integer without fraction or exponent, 0 to 2^64 - 1.
Result<std::uint64_t> unsigned_value(const Json& value);
Result<std::optional<bool>> optional_bool_value(const Json& value);  // null gives none

}  // namespace qv::mirravel_id
