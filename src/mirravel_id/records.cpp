/*
 * Turns a JSON record, given as an object or an array, into a list of values in table order, whose
 * types are then checked one at a time. Callers index the list without a bounds check, so a
 * successful read must hold exactly one value per field.
 */
#include "mirravel_id/records.h"

namespace qv::mirravel_id {

Result<std::vector<Json>> read_record_fields(const Json& value, std::span<const FieldRule> fields) {
  std::vector<Json> values;
  values.reserve(fields.size());
  if (value.is_array()) {
    if (value.size() != fields.size()) return error("a record array of " + std::to_string(value.size()) + " values");
    for (const Json& element : value) values.push_back(element);
    return values;
  }
  if (!value.is_object()) return error(invalid_type(value, "a record"));
  for (const FieldRule& field : fields) {
    auto found = value.find(std::string(field.name));
    if (found == value.end()) {
      // Required concerns presence only: a member that is present but null passes here and is left
      // to the typed reader.
      if (field.required) return error(missing_field(field.name));
      // The null holds the place of the missing member, so later values keep their indexes.
      values.emplace_back(nullptr);
    } else {
      values.push_back(*found);
    }
  }
  return values;
}

Result<std::string> text_value(const Json& value) {
  if (!value.is_string()) return error(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Result<std::optional<std::string>> optional_text_value(const Json& value) {
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return error(invalid_type(value, "a string or null"));
  return std::optional<std::string>(value.get<std::string>());
}

Result<std::uint64_t> unsigned_value(const Json& value) {
  // The type is tested before the conversion, so -1 or 600.0 is refused and not converted.
  if (!value.is_number_unsigned()) return error(invalid_type(value, "an unsigned integer"));
  return value.get<std::uint64_t>();
}

Result<std::optional<bool>> optional_bool_value(const Json& value) {
  if (value.is_null()) return std::optional<bool>();
  if (!value.is_boolean()) return error(invalid_type(value, "a boolean or null"));
  return std::optional<bool>(value.get<bool>());
}

}  // namespace qv::mirravel_id
