/*
 * Checks how the update settings are read from JSON and written back: defaults for missing
 * members, the object and array forms, the order and normalising on writing, and the message for
 * each bad value. Every test goes through the local `read` helper, which parses the text strictly
 * and hands the tree to the policy reader.
 */
#include "update/update_policy.h"

#include <gtest/gtest.h>

namespace qv::update {
namespace {

// A syntax error and a refused value both come back as the error text, so a failing test shows
// which one it was.
Result<UpdatePolicy> read(const char* text) {
  auto json = parse_json_strict(text);
  if (!json) return error(json.error());
  return read_update_policy(*json);
}

TEST(UpdatePolicy, MissingMembersTakeTheirDefaults) {
  auto policy = read("{}");
  ASSERT_TRUE(policy.ok());
  EXPECT_EQ(*policy, UpdatePolicy{});
  EXPECT_TRUE(policy->auto_check);
  EXPECT_EQ(policy->channel, UpdateChannel::Stable);
  EXPECT_FALSE(policy->last_checked || policy->skipped_version || policy->installed_version ||
               policy->installed_sha256 || policy->device_id);
}

// Member order does not matter. The time needs more than 32 bits, and the digest keeps its
// capitals, while versions lose a leading `v`.
TEST(UpdatePolicy, ReadsEveryMemberAndIgnoresUnknownOnes) {
  auto policy = read(R"({"device_id":"abc","future":{"x":[1]},"auto_check":false,"channel":"experimental",
      "last_checked":1700000000000,"skipped_version":"v1.2.3","installed_version":"2.0.0-rc.1",
      "installed_sha256":"DEADBEEF"})");
  ASSERT_TRUE(policy.ok()) << policy.error();
  EXPECT_FALSE(policy->auto_check);
  EXPECT_EQ(policy->channel, UpdateChannel::Experimental);
  EXPECT_EQ(policy->last_checked, 1700000000000u);
  EXPECT_EQ(version_text(*policy->skipped_version), "1.2.3");
  EXPECT_EQ(version_text(*policy->installed_version), "2.0.0-rc.1");
  EXPECT_EQ(policy->installed_sha256, "DEADBEEF");
  EXPECT_EQ(policy->device_id, "abc");
}

// Unset members are written as null, not left out. The input also shows two lenient spellings,
// `v01.2.3` and a channel given as a one-key object, which come out as `1.2.3` and `"preview"`.
TEST(UpdatePolicy, WritesAllSevenMembersInOrderWithNullsAndNormalisedVersions) {
  auto policy = read(R"({"skipped_version":"v01.2.3","channel":{"preview":null}})");
  ASSERT_TRUE(policy.ok()) << policy.error();
  EXPECT_EQ(to_compact_text(write_update_policy(*policy)),
            R"({"auto_check":true,"channel":"preview","last_checked":null,"skipped_version":"1.2.3",)"
            R"("installed_version":null,"installed_sha256":null,"device_id":null})");
}

// The array form follows the writing order and may stop early, leaving the rest at their defaults.
// Seven values fill all the members; an eighth is refused.
TEST(UpdatePolicy, ArrayFormFillsFieldsInOrder) {
  auto policy = read(R"([false, "preview"])");
  ASSERT_TRUE(policy.ok()) << policy.error();
  EXPECT_FALSE(policy->auto_check);
  EXPECT_EQ(policy->channel, UpdateChannel::Preview);
  EXPECT_FALSE(policy->last_checked.has_value());
  EXPECT_TRUE(read(R"([true,"stable",null,null,null,null,null])").ok());
  EXPECT_FALSE(read(R"([true,"stable",null,null,null,null,null,null])").ok());
}

TEST(UpdatePolicy, RejectsBadValuesWithTheReaderMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The messages carry no line or column, because the values are checked on an already parsed
  // tree. Channel names are matched by exact case, and null is accepted for optional members but
  // not for `auto_check`.
  const Case cases[] = {
      {"null", "invalid type: null, expected struct UpdatePolicy"},
      {"true", "invalid type: boolean `true`, expected struct UpdatePolicy"},
      {R"({"channel":"Stable"})", "unknown variant `Stable`, expected one of `stable`, `preview`, `experimental`"},
      {R"({"channel":"beta"})", "unknown variant `beta`, expected one of `stable`, `preview`, `experimental`"},
      {R"({"channel":{"beta":null}})", "unknown variant `beta`, expected one of `stable`, `preview`, `experimental`"},
      {R"({"skipped_version":"soon"})", "`soon` is not a version this browser understands"},
      {R"({"installed_version":"1.2"})", "`1.2` is not a version this browser understands"},
      {R"({"last_checked":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"last_checked":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"auto_check":null})", "invalid type: null, expected a boolean"},
      {R"({"device_id":7})", "invalid type: integer `7`, expected a string"},
      {R"({"device_id":"a","device_id":"b"})", "duplicate field `device_id`"},
  };
  for (const auto& c : cases) {
    auto policy = read(c.text);
    ASSERT_FALSE(policy.ok()) << c.text;
    EXPECT_EQ(policy.error(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace qv::update
