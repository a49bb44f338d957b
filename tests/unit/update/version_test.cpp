/*
 * Checks how version texts are read, written back, ordered and carried in JSON. Reading tolerates
 * some variation and writes back one normal form, so most tests go through parse_version and
 * compare either text or order. The ordering tests also hold the comparison to equality: two
 * versions that are not equal must not tie.
 */
#include "update/version.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv::update {
namespace {

struct ReadCase {
  const char* text;
  const char* written;  // null: the text does not read
};

TEST(Version, ReadsAndWritesBackItsNormalForm) {
  // Reading trims surrounding white space, takes a single v or V, drops leading zeros and cuts the
  // build metadata at '+'. A pre-release left empty, as in "1.2.3-+meta", is refused. Each number
  // must fit 64 bits: 18446744073709551615 is the largest, and one more is refused rather than
  // wrapped.
  const ReadCase cases[] = {
      {"1.2.3", "1.2.3"},
      {"  1.2.3\t", "1.2.3"},
      {"\xE3\x80\x80"
       "1.2.3\xC2\xA0",
       "1.2.3"},  // ideographic and no-break spaces are White_Space
      {"v1.2.3", "1.2.3"},
      {"V1.2.3", "1.2.3"},
      {"1.2.3+build-7", "1.2.3"},
      {"1.2.3-rc.1+exp.sha.5114f85", "1.2.3-rc.1"},
      {"1.2.3-rc-1", "1.2.3-rc-1"},
      {"1.0.0-preview.9", "1.0.0-preview.9"},
      {"01.002.0003", "1.2.3"},
      {"v01.2.3-rc+build.7", "1.2.3-rc"},
      {"1.2.3-Vorschau \xC3\xA4", "1.2.3-Vorschau \xC3\xA4"},  // any characters in a pre-release
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
      {"vv1.2.3", nullptr},
      {"v 1.2.3", nullptr},
      {"v", nullptr},
      {"1.2.3-", nullptr},
      {"1.2.3-+meta", nullptr},
      {"1.2", nullptr},
      {"1.2.3.4", nullptr},
      {"1.2.3.", nullptr},
      {".1.2.3", nullptr},
      {"1..3", nullptr},
      {"1.2.x", nullptr},
      {"+1.2.3", nullptr},
      {"-1.2.3", nullptr},
      {"", nullptr},
      {"18446744073709551616.0.0", nullptr},
      {"\xEF\xBC\x91.2.3", nullptr},  // a full-width digit one
  };
  for (const auto& c : cases) {
    auto version = parse_version(c.text);
    if (c.written == nullptr) {
      EXPECT_FALSE(version.has_value()) << c.text;
    } else {
      ASSERT_TRUE(version.has_value()) << c.text;
      EXPECT_EQ(version_text(*version), c.written) << c.text;
    }
  }
}

TEST(Version, BuildMetadataIsDroppedSoVersionsDifferingOnlyThereAreEqual) {
  EXPECT_EQ(*parse_version("1.0.0+a"), *parse_version("1.0.0+b"));
  EXPECT_EQ(*parse_version("2.0.0-a"), *parse_version("2.0.0-a"));
  EXPECT_FALSE(parse_version("1.2.3+build-7")->pre_release.has_value());
}

// Numeric identifiers compare by value, so 9 comes before 10, even beyond 64 bits, and they rank
// below textual ones. Text compares by bytes, which puts "RC" before "alpha". When one list is the
// start of the other, the shorter ranks lower, and a release ranks above its own pre-releases.
TEST(Version, OrdersPreReleasesByIdentifiersBelowTheRelease) {
  // Each ranks strictly below the next.
  const char* ascending[] = {"1.0.0-1",
                             "1.0.0-RC",
                             "1.0.0-alpha",
                             "1.0.0-preview.2",
                             "1.0.0-preview.9",
                             "1.0.0-preview.10",
                             "1.0.0-preview.99999999999999999999",
                             "1.0.0-preview.a",
                             "1.0.0-rc",
                             "1.0.0-rc.1",
                             "1.0.0-rc.1.1",
                             "1.0.0-rc.2",
                             "1.0.0",
                             "1.0.1-alpha",
                             "1.0.1",
                             "1.1.0",
                             "2.0.0-\xC3\xA9",
                             "2.0.0"};
  // Compares neighbours in both directions, so a new entry must go at its exact place in the list.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(*parse_version(ascending[i]), *parse_version(ascending[i + 1]))
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(*parse_version(ascending[i + 1]), *parse_version(ascending[i]))
        << ascending[i + 1] << " > " << ascending[i];
  }
  // Bytes compare unsigned: a non-ASCII byte ranks above every ASCII one.
  EXPECT_GT(*parse_version("1.0.0-\xC3\xA9"), *parse_version("1.0.0-z"));
}

TEST(Version, EqualOnlyWithIdenticalPreReleaseText) {
  // Numerically tied identifiers still order, by their bytes, so the order agrees with equality.
  const auto padded = *parse_version("1.0.0-rc.01");
  const auto plain = *parse_version("1.0.0-rc.1");
  EXPECT_NE(padded, plain);
  // An ordered container treats a tie as the same key, so a tie here would merge two versions that
  // are not equal.
  EXPECT_NE(padded <=> plain, std::strong_ordering::equal);
  // The byte comparison settles ties only: "01" still counts as 1, between 0 and 2.
  EXPECT_LT(padded, *parse_version("1.0.0-rc.2"));
  EXPECT_GT(padded, *parse_version("1.0.0-rc.0"));
  // An empty identifier (two dots) is not numeric, and ranks above any number.
  EXPECT_GT(*parse_version("1.0.0-rc..1"), *parse_version("1.0.0-rc.5"));
}

TEST(Version, JsonMembersReadThroughParseVersionWithItsMessage) {
  auto read = read_version_json(Json("v2.0.0"), true);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(version_json(*read), Json("2.0.0"));

  // The second argument says whether null is allowed: with true it reads as no version, with false
  // it is an error.
  EXPECT_FALSE(read_version_json(Json(nullptr), true)->has_value());
  EXPECT_FALSE(read_version_json(Json(nullptr), false).ok());

  auto bad = read_version_json(Json(" two "), true);
  ASSERT_FALSE(bad.ok());
  // The message quotes the text as it was given, with the spaces that reading would trim.
  EXPECT_EQ(bad.error(), "` two ` is not a version this browser understands");

  EXPECT_EQ(read_version_json(Json(3), true).error(), "invalid type: integer `3`, expected option");
}

}  // namespace
}  // namespace qv::update
