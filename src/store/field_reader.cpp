/*
 * Reads typed values out of one JSON object and remembers the first error. failure_ doubles as the
 * status: empty means no failure so far. The constructor either sets object_ or records a failure,
 * so member can use the pointer once ok() holds. The typed reads all go through member or
 * required, which is how they turn into no-ops after a failure.
 */
#include "store/field_reader.h"

namespace qv::store {

FieldReader::FieldReader(const Json& value, std::string_view record_name) {
  if (value.is_object()) {
    // Only the address is kept, so the JSON value must outlive the reader.
    object_ = &value;
  } else {
    failure_ = invalid_type(value, record_name);
  }
}

void FieldReader::fail(std::string message) {
  // The message must not be empty, or ok() would go on answering true.
  if (failure_.empty()) failure_ = std::move(message);
}

const Json* FieldReader::member(std::string_view key) const {
  if (!ok()) return nullptr;
  auto found = object_->find(key);
  return found == object_->end() ? nullptr : &*found;
}

const Json* FieldReader::required(std::string_view key) {
  // member answers null both after a failure and for a missing key; with failures ruled out here,
  // null below can only mean missing.
  if (!ok()) return nullptr;
  const Json* value = member(key);
  if (value == nullptr) fail(missing_field(key));
  return value;
}

std::string FieldReader::text(std::string_view key) {
  const Json* value = required(key);
  if (value == nullptr) return {};
  auto read = read_string(*value);
  if (!read) {
    fail(read.error());
    return {};
  }
  return std::move(*read);
}

std::string FieldReader::text_or(std::string_view key, std::string fallback) {
  const Json* value = member(key);
  if (value == nullptr) return fallback;
  auto read = read_string(*value);
  if (!read) {
    fail(read.error());
    return fallback;
  }
  return std::move(*read);
}

std::optional<std::string> FieldReader::optional_text(std::string_view key) {
  const Json* value = member(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  auto read = read_string(*value);
  if (!read) {
    fail(read.error());
    return std::nullopt;
  }
  return std::move(*read);
}

std::uint64_t FieldReader::u64(std::string_view key) {
  const Json* value = required(key);
  if (value == nullptr) return 0;
  auto read = read_u64(*value);
  if (!read) {
    fail(read.error());
    return 0;
  }
  return *read;
}

// A bad value returns the fallback too, so only ok() tells the cases apart: with a fallback of 5,
// a missing member and -1 both give 5, but -1 fails the record.
std::uint64_t FieldReader::u64_or(std::string_view key, std::uint64_t fallback) {
  const Json* value = member(key);
  if (value == nullptr) return fallback;
  auto read = read_u64(*value);
  if (!read) {
    fail(read.error());
    return fallback;
  }
  return *read;
}

std::optional<std::uint64_t> FieldReader::optional_u64(std::string_view key) {
  const Json* value = member(key);
  // None stands for missing, null and unreadable alike, but only the unreadable value records a
  // failure.
  if (value == nullptr || value->is_null()) return std::nullopt;
  auto read = read_u64(*value);
  if (!read) {
    fail(read.error());
    return std::nullopt;
  }
  return *read;
}

bool FieldReader::boolean_or(std::string_view key, bool fallback) {
  const Json* value = member(key);
  if (value == nullptr) return fallback;
  auto read = read_bool(*value);
  if (!read) {
    fail(read.error());
    return fallback;
  }
  return *read;
}

}  // namespace qv::store
