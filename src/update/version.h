// The program's version value and its one reader. Every version the updater handles (the build's own,
// the manifest's, the skipped and installed ones in the settings) goes through parse_version.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace qv::update {

// major.minor.patch with an optional pre-release. Build metadata is not kept: 1.0.0+a equals 1.0.0+b.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::optional<std::string> pre_release;  // what followed the first "-", verbatim

  // Numbers first; then a version without a pre-release ranks above one with; two pre-releases compare
  // by their dot-separated identifiers, numeric ones as numbers ("preview.9" < "preview.10",
  // "rc" < "rc.1", "RC" < "alpha"). Equal only with byte-identical pre-releases.
  std::strong_ordering operator<=>(const Version& other) const;
  bool operator==(const Version& other) const = default;
};

// Reads a version: White_Space trimmed at both ends, one leading "v" or "V" dropped, everything from the
// first "+" dropped, the pre-release after the first "-" (must not be empty), then exactly three pieces
// of ASCII digits that fit 64 bits (leading zeros allowed). Gives nothing for any other text.
//   parse_version(" v01.2.3-rc+build.7 ") -> 1.2.3-rc;   parse_version("1.2") -> none
std::optional<Version> parse_version(std::string_view text);

// The text form: numbers without leading zeros, "-" and the pre-release when there is one.
std::string version_text(const Version& version);

// "`{}` is not a version this browser understands", with the text exactly as given.
std::string not_a_version_message(std::string_view text);

// A version-valued JSON member: a string that parse_version accepts. With `allow_null`, null is none.
// A string that does not parse fails with not_a_version_message; any other type with the type error.
Result<std::optional<Version>> read_version_json(const Json& value, bool allow_null);
// The JSON form: the text form as a string; none as null.
Json version_json(const std::optional<Version>& version);

}  // namespace qv::update
