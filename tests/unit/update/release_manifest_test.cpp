/*
 * Checks the release manifest reader from both sides: which documents it refuses, with the exact
 * message and position, and what it makes of those it accepts. The refusal table runs each text
 * through the reader and compares the complete error. The later tests look into the parsed
 * platforms, branches and releases to check defaults, unknown members and repeated keys. The last
 * one uses the entry point that checks the UTF-8 before any JSON is read.
 */
#include "update/release_manifest.h"

#include <gtest/gtest.h>

namespace qv::update {
namespace {

// `message` is the full error text, including the line and column where reading stopped.
struct RefusedCase {
  const char* name;
  std::string text;
  std::string message;
};

// The case's name, where gtest would print its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class ManifestRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ManifestRefusal, NamesTheFaultAndWhereReadingStopped) {
  auto read = read_release_manifest(GetParam().text);
  ASSERT_FALSE(read) << GetParam().text;
  EXPECT_EQ(read.error(), GetParam().message);
}

// The text before `release` is 64 characters long, so a column in the expected messages is 64 plus
// the position inside the release. Changing this wrapper shifts every such column.
std::string release_in(const std::string& release) {
  return R"({"platforms":{"linux-x86_64":{"branches":{"stable":{"releases":[)" + release + "]}}}}}";
}

// The column is where the reader noticed the fault, which depends on its kind. For rollout 256 it
// is the last digit, the 32nd character of the release, hence 64 + 32 = 96. A repeated `version`
// is noticed at the end of the second key, 64 + 28 = 92, before its value is read. A missing `sig`
// can be known no sooner than the file's closing brace, at column 132. Extra array elements and
// trailing text are reported at their first character.
INSTANTIATE_TEST_SUITE_P(
    Table, ManifestRefusal,
    ::testing::Values(
        RefusedCase{"PlatformsAsSequence", "[[[[ ]]]]", "invalid type: sequence, expected a map at line 1 column 8"},
        RefusedCase{"ReleaseAsEmptyArray", release_in("[]"),
                    "invalid length 0, expected struct Release with 8 elements at line 1 column 66"},
        RefusedCase{"FileAsShortArray", release_in(R"({"version":"1.0.0","files":[["a","full"]]})"),
                    "invalid length 2, expected struct ReleaseFile with 7 elements at line 1 column 104"},
        RefusedCase{"ReleaseArrayTooLong", release_in(R"(["1.0.0",null,null,false,false,100,null,[],"extra"])"),
                    "trailing characters at line 1 column 108"},
        RefusedCase{"MissingSig",
                    release_in(R"({"version":"1.0.0","files":[{"path":"q","type":"full","sha256":"ab"}]})"),
                    "missing field `sig` at line 1 column 132"},
        RefusedCase{"RolloutAbove255", release_in(R"({"version":"1.0.0","rollout":256})"),
                    "invalid value: integer `256`, expected u8 at line 1 column 96"},
        RefusedCase{"RolloutNegative", release_in(R"({"version":"1.0.0","rollout":-1})"),
                    "invalid value: integer `-1`, expected u8 at line 1 column 95"},
        RefusedCase{"RolloutWithZeroFraction", release_in(R"({"version":"1.0.0","rollout":50.0})"),
                    "invalid type: floating point `50.0`, expected u8 at line 1 column 97"},
        RefusedCase{"RolloutAsString", release_in(R"({"version":"1.0.0","rollout":"50"})"),
                    "invalid type: string \"50\", expected u8 at line 1 column 97"},
        RefusedCase{"DuplicateVersion", release_in(R"({"version":"1.0.0","version":"1.0.0"})"),
                    "duplicate field `version` at line 1 column 92"},
        RefusedCase{"MinFromNotAVersion", release_in(R"({"version":"1.0.0","min_from":"1.0"})"),
                    "`1.0` is not a version this browser understands at line 1 column 99"},
        RefusedCase{"VersionNotAVersionIsQuotedUntrimmed", release_in(R"({"version":" 1.x "})"),
                    "` 1.x ` is not a version this browser understands at line 1 column 82"},
        RefusedCase{"TrailingValue", "{} {}", "trailing characters at line 1 column 4"},
        RefusedCase{"TrailingOnLaterLine", "{}\n\nx", "trailing characters at line 3 column 1"},
        RefusedCase{"NullManifest", "null", "invalid type: null, expected struct ReleaseManifest at line 1 column 4"},
        RefusedCase{"ReleasesNotASequence", R"({"platforms":{"p":{"branches":{"s":{"releases":{}}}}}})",
                    "invalid type: map, expected a sequence at line 1 column 49"},
        RefusedCase{"RevokedNull", release_in(R"({"version":"1.0.0","revoked":null})"),
                    "invalid type: null, expected a boolean at line 1 column 97"},
        RefusedCase{"NotJson", "{\"platforms\":", "EOF while parsing a value at line 1 column 13"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Every member is optional at the top level, so an empty object, an empty array and an object of
// unknown members all give a manifest without platforms. White space around the document is
// allowed.
TEST(ReleaseManifest, AcceptsEmptyAndForeignDocuments) {
  for (const char* text : {"{}", "[]", R"({"platforms":{}})", R"({"other":[1,{"x":null}],"more":true})", " {}\r\n\t"}) {
    auto read = read_release_manifest(text);
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_TRUE(read->platforms.empty()) << text;
  }
}

TEST(ReleaseManifest, ReadsEveryMemberWithDefaults) {
  // The literals join into one text holding two releases: an object with every member set, plus an
  // unknown `x`, and an array with just the version.
  auto read = read_release_manifest(release_in(
      R"({"version":"v1.4.0-rc.1+b","notes":"n","released":"2026-11-02","revoked":true,"reboot":true,"rollout":0,)"
      R"("min_from":null,"files":[{"path":"q","type":"FULL","sha256":"AB","sig":"","size":12,"from":null,"x":1}]},)"
      R"(["2.0.0"])"));
  ASSERT_TRUE(read) << read.error();
  const auto& releases = read->platforms.at("linux-x86_64").branches.at("stable").releases;
  ASSERT_EQ(releases.size(), 2u);
  // The leading `v` and the build part `+b` are dropped when the version is written back.
  EXPECT_EQ(version_text(releases[0].version), "1.4.0-rc.1");
  EXPECT_EQ(releases[0].notes, "n");
  EXPECT_TRUE(releases[0].revoked);
  // An explicit 0 must stay distinct from an absent rollout, which means 100; mixing them up would
  // release a held-back version to everyone.
  EXPECT_EQ(releases[0].rollout, 0);
  EXPECT_FALSE(releases[0].min_from);
  ASSERT_EQ(releases[0].files.size(), 1u);
  // The type keeps the case it was written in; the reader does not normalise it.
  EXPECT_EQ(releases[0].files[0].type, "FULL");
  EXPECT_EQ(releases[0].files[0].sig, "");
  EXPECT_EQ(releases[0].files[0].size, 12u);
  // The array form with only a version: every other member at its default.
  EXPECT_EQ(version_text(releases[1].version), "2.0.0");
  EXPECT_EQ(releases[1].rollout, 100);
  EXPECT_FALSE(releases[1].revoked);
  EXPECT_TRUE(releases[1].files.empty());
}

// Platform names are map keys, so a repeat replaces the earlier entry as a whole and the branches
// are not merged. A repeated member of a release, such as `version`, is refused instead.
TEST(ReleaseManifest, LaterPlatformKeyReplacesEarlier) {
  auto read = read_release_manifest(
      R"({"platforms":{"linux-x86_64":{"branches":{"a":{}}},"linux-x86_64":{"branches":{"b":{}}}}})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->platforms.at("linux-x86_64").branches.count("a"), 0u);
  EXPECT_EQ(read->platforms.at("linux-x86_64").branches.count("b"), 1u);
}

// The opening `{"a":"` takes six bytes, so the faulty byte is at index 6. C3 announces a two-byte
// character but 28 cannot continue it, which makes one invalid byte. E2 82 is the start of a
// three-byte character that the text cuts off, so it is called incomplete instead.
TEST(ReleaseManifest, CheckDecodesUtf8FirstWithoutPosition) {
  auto bad = read_release_manifest_text(std::string("{\"a\":\"\xC3\x28\"}"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid utf-8 sequence of 1 bytes from index 6");
  auto cut = read_release_manifest_text(std::string("{\"a\":\"\xE2\x82"));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), "incomplete utf-8 byte sequence from index 6");
  EXPECT_TRUE(read_release_manifest_text("{}\n"));
}

}  // namespace
}  // namespace qv::update
