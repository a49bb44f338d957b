/*
 * Converts the stored update policy to and from JSON. An object and an array are both read through
 * read_member, which picks the field by its index in the member order. Reading starts from a
 * default policy, so members not given keep their defaults, and the first member that fails ends
 * the read with its error. Writing produces the object form only.
 */
#include "update/update_policy.h"

#include <array>

namespace qv::update {
namespace {

// The index is the enumerator's value, and both directions cast between them: "preview" at 1 is
// Preview. A new order here needs the same order in the enum.
constexpr std::array<std::string_view, 3> kChannelWords = {"stable", "preview", "experimental"};
// The index is the case number in read_member and the position in the array form, so moving a name
// changes which field it fills.
constexpr std::array<std::string_view, 7> kPolicyMembers = {"auto_check",      "channel",           "last_checked",
                                                            "skipped_version", "installed_version", "installed_sha256",
                                                            "device_id"};

std::optional<UpdateChannel> channel_from_word(std::string_view word) {
  for (std::size_t i = 0; i < kChannelWords.size(); ++i) {
    if (kChannelWords[i] == word) return static_cast<UpdateChannel>(i);
  }
  return std::nullopt;
}

// Null is a success that holds none; the outer result fails only when a value is present and
// cannot be read.
Result<std::optional<std::uint64_t>> read_optional_u64(const Json& value) {
  if (value.is_null()) return std::optional<std::uint64_t>{};
  auto number = read_u64(value);
  if (!number) return error(number.error());
  return std::optional<std::uint64_t>(*number);
}

Result<std::optional<std::string>> read_optional_string(const Json& value) {
  if (value.is_null()) return std::optional<std::string>{};
  if (!value.is_string()) return error(invalid_type(value, "a string"));
  return std::optional<std::string>(value.get<std::string>());
}

// Reads one member by its index in the field order into `policy`.
Status read_member(std::size_t index, const Json& value, UpdatePolicy& policy) {
  // Expects an index from 0 to 6. The default case takes 5 and everything above as text, so a new
  // member needs a case of its own or it would land in device_id.
  switch (index) {
    case 0: {
      auto flag = read_bool(value);
      if (!flag) return error(flag.error());
      policy.auto_check = *flag;
      return ok_status();
    }
    case 1: {
      auto channel = read_update_channel(value);
      if (!channel) return error(channel.error());
      policy.channel = *channel;
      return ok_status();
    }
    case 2: {
      auto time = read_optional_u64(value);
      if (!time) return error(time.error());
      policy.last_checked = *time;
      return ok_status();
    }
    case 3:
    case 4: {
      auto version = read_version_json(value, /*allow_null=*/true);
      if (!version) return error(version.error());
      (index == 3 ? policy.skipped_version : policy.installed_version) = std::move(*version);
      return ok_status();
    }
    default: {
      auto text = read_optional_string(value);
      if (!text) return error(text.error());
      (index == 5 ? policy.installed_sha256 : policy.device_id) = std::move(*text);
      return ok_status();
    }
  }
}

}  // namespace

// The value indexes the table unchecked, so it must be one of the three enumerators.
std::string_view channel_word(UpdateChannel channel) { return kChannelWords[static_cast<std::size_t>(channel)]; }

Result<UpdateChannel> read_update_channel(const Json& value) {
  auto unknown = [](std::string_view word) {
    // This list repeats kChannelWords for the error text and has to be kept in step with it.
    return error(unknown_variant(word, {"stable", "preview", "experimental"}));
  };
  if (value.is_string()) {
    const auto& word = value.get_ref<const std::string&>();
    if (auto channel = channel_from_word(word)) return *channel;
    return unknown(word);
  }
  // The size test also guards begin() against an empty object, which gets the type error below.
  if (value.is_object() && value.size() == 1) {
    const std::string& word = value.begin().key();
    const Json& inner = value.begin().value();
    auto channel = channel_from_word(word);
    // The word is judged before its value: {"beta": 1} reports the unknown word, {"preview": 1}
    // the wrong type, and {"preview": null} reads as Preview.
    if (!channel) return unknown(word);
    if (!inner.is_null()) return error(invalid_type(inner, "unit variant"));
    return *channel;
  }
  return error(invalid_type(value, "enum UpdateChannel"));
}

Result<UpdatePolicy> read_update_policy(const Json& value) {
  UpdatePolicy policy;
  if (value.is_array()) {
    // Refused before any element is read, since an eighth element would otherwise overwrite
    // device_id through read_member's default case. A shorter array is fine: two elements set
    // auto_check and channel.
    if (value.size() > kPolicyMembers.size()) {
      return error("invalid length " + std::to_string(value.size()) + ", expected struct UpdatePolicy with 7 elements");
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto read = read_member(i, value[i], policy); !read) return error(read.error());
    }
    return policy;
  }
  if (!value.is_object()) return error(invalid_type(value, "struct UpdatePolicy"));
  for (const auto& [key, member] : value.items()) {
    for (std::size_t i = 0; i < kPolicyMembers.size(); ++i) {
      if (kPolicyMembers[i] != key) continue;
      if (auto read = read_member(i, member, policy); !read) return error(read.error());
      break;
    }
  }
  return policy;
}

// The names are spelled out again and must match kPolicyMembers, because the reader skips a name
// it does not know and the field would quietly return to its default.
Json write_update_policy(const UpdatePolicy& policy) {
  Json object = Json::object();
  object["auto_check"] = policy.auto_check;
  object["channel"] = std::string(channel_word(policy.channel));
  object["last_checked"] = json_or_null(policy.last_checked);
  object["skipped_version"] = version_json(policy.skipped_version);
  object["installed_version"] = version_json(policy.installed_version);
  object["installed_sha256"] = json_or_null(policy.installed_sha256);
  object["device_id"] = json_or_null(policy.device_id);
  return object;
}

}  // namespace qv::update
