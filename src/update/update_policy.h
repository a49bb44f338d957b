// What the updater keeps across runs: the member "update" of "settings.json". It lives inside the
// store's settings section, under the settings lock; readers take a copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/version.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::update {

enum class UpdateChannel { Stable = 0, Preview = 1, Experimental = 2 };

// "stable", "preview", "experimental".
std::string_view channel_word(UpdateChannel channel);

// Members in this order, which is also the order of the JSON members.
struct UpdatePolicy {
  bool auto_check = true;
  UpdateChannel channel = UpdateChannel::Stable;
  std::optional<std::uint64_t> last_checked;  // ms since the epoch of the last verified manifest read
  std::optional<Version> skipped_version;
  std::optional<Version> installed_version;
  std::optional<std::string> installed_sha256;  // hexadecimal, taken unchecked
  std::optional<std::string> device_id;         // 32 lower-case hex characters once a check made it

  bool operator==(const UpdatePolicy&) const = default;
};

// A channel: exactly one of the three words (case matters), or an object whose single member is one of
// them with the value null. Other words fail with the unknown-variant error; other values with the type error.
Result<UpdateChannel> read_update_channel(const Json& value);

// The value of "update": an object (members in any order, unknown ones skipped, missing ones default)
// or an array of up to seven values in field order. Anything else fails ("invalid type: null, expected
// struct UpdatePolicy", a version text that does not parse, a wrong member type, ...). A failure makes the
// whole settings file unreadable. Duplicate members never get here: the strict parser refuses them.
Result<UpdatePolicy> read_update_policy(const Json& value);

// The JSON object with all seven members in order; none as null, versions as their text form.
Json write_update_policy(const UpdatePolicy& policy);

}  // namespace qv::update
