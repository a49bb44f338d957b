// Reads the members of one JSON record by the profile files' common rules: members the record does
// not know are skipped; a required member that is missing, a value of the wrong type, or a negative or
// fractional number where a non-negative integer is wanted fails the record. The first failure wins
// and later reads become no-ops, so a reader reads every field and checks ok() once at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace qv::store {

class FieldReader {
 public:
  // `record_name` names the record in the type error when `value` is not an object ("struct Bookmark").
  FieldReader(const Json& value, std::string_view record_name);

  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  void fail(std::string message);

  // The member, or null when missing (or after a failure).
  const Json* member(std::string_view key) const;
  // The member; a missing one fails with "missing field `{}`".
  const Json* required(std::string_view key);

  std::string text(std::string_view key);                              // required string
  std::string text_or(std::string_view key, std::string fallback);     // missing: fallback; null fails
  std::optional<std::string> optional_text(std::string_view key);      // missing or null: none
  std::uint64_t u64(std::string_view key);                             // required
  std::uint64_t u64_or(std::string_view key, std::uint64_t fallback);  // missing: fallback; null fails
  std::optional<std::uint64_t> optional_u64(std::string_view key);     // missing or null: none
  bool boolean_or(std::string_view key, bool fallback);                // missing: fallback; null fails

  // The required array member `key`, every element read by `read_one` (const Json& -> Result<T>); an
  // element that fails fails the record. Empty after a failure.
  template <class T, class ReadOne>
  std::vector<T> records(std::string_view key, ReadOne&& read_one) {
    const Json* value = required(key);
    if (value == nullptr) return {};
    auto read = read_records<T>(*value, std::forward<ReadOne>(read_one));
    if (!read) {
      fail(read.error());
      return {};
    }
    return std::move(*read);
  }

 private:
  const Json* object_ = nullptr;
  std::string failure_;
};

// A Result<T> built from a reader: the value when every read succeeded, else the first failure.
template <class T>
Result<T> finish(const FieldReader& reader, T value) {
  if (!reader.ok()) return error(reader.failure());
  return value;
}

}  // namespace qv::store
