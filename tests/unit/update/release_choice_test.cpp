/*
 * Checks how a manifest, the running version, the user's policy and the device's rollout bucket
 * together decide the update status. Each table case builds a manifest text from small helpers,
 * reads it with the real reader, and compares the resulting status in its compact JSON form, so
 * the decision and the writing of it are tested together. The separate tests cover the inputs to
 * that decision: which version counts as current, which channel a version belongs to, and how a
 * device id becomes a bucket.
 */
#include "update/release_choice.h"

#include <gtest/gtest.h>

#include "update/update_state.h"

namespace qv::update {
namespace {

// The result is dereferenced unchecked, so pass text that parses as a version.
Version v(std::string_view text) { return *parse_version(text); }

// An unreadable manifest marks the test as failed but does not stop it; the empty manifest
// returned instead lets the caller run on to its own comparison.
ReleaseManifest manifest_of(std::string_view text) {
  auto read = read_release_manifest(text);
  if (!read) ADD_FAILURE() << read.error();
  return read ? *read : ReleaseManifest{};
}

UpdatePolicy policy_of(UpdateChannel channel, std::optional<Version> skipped = std::nullopt) {
  UpdatePolicy policy;
  policy.channel = channel;
  policy.skipped_version = std::move(skipped);
  return policy;
}

// One row of the table. The manifest is kept as text so that a row also passes through the reader.
struct ChoiceCase {
  const char* name;
  std::string manifest;
  const char* current;
  UpdatePolicy policy;
  // The device's place in a staged rollout, from 0 to 99: it is offered a release when its bucket
  // is below the release's rollout number.
  unsigned bucket;
  std::string status;  // the status as the chrome receives it
};

// The case's name, where gtest would print its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ReleaseChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The whole status text is compared, so a row also pins the members it is not about, such as null
// notes or a false reboot flag.
TEST_P(ReleaseChoice, DecidesTheStatus) {
  const auto& c = GetParam();
  UpdateStatus status = decide_update_status(v(c.current), manifest_of(c.manifest), c.policy, "linux-x86_64", c.bucket);
  EXPECT_EQ(to_compact_text(write_update_status(status)), c.status);
}

// A complete artifact with a non-blank signature, which is what makes a release both installable
// and signed in the expected statuses.
const char* const kFull = R"("files":[{"path":"q","type":"full","sha256":"00","sig":"c2ln"}])";

// Wraps branches in the one platform that the table test asks for.
std::string doc(const std::string& branches) {
  return R"({"platforms":{"linux-x86_64":{"branches":{)" + branches + "}}}}";
}

// A comma always follows `members`, so it must not be empty or the JSON would be malformed.
std::string rel(const std::string& members) { return "{" + members + "," + kFull + "}"; }

// The preview branch has nothing but a revoked release. A preview policy running 1.0.0 must then
// turn to the stable branch, the channel of its current version, and find 1.2.0 instead of
// stopping at 9.0.0.
const std::string kStableAndRevokedPreview =
    doc(R"("preview":{"releases":[{"version":"9.0.0","revoked":true}]},"stable":{"releases":[)" +
        rel(R"("version":"1.2.0")") + "]}");

// The rows fix which rule wins when several apply. With 1.0.0-preview.9 running, a release with
// min_from 1.0.0 gives cannotInstall, since a pre-release sorts below its final version, although
// rollout 0 and the skip would each have withheld it. A rollout of 50 reaches bucket 49 but not
// 50. Of two entries for 1.1.0 the later counts, so its rollout of 0 overrides the earlier 100.
// Pre-release numbers compare as numbers, which puts preview.10 above preview.9. A skip matches
// the exact version: skipping 1.2.0 still offers 1.2.0-rc.1.
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseChoice,
    ::testing::Values(
        ChoiceCase{
            "RevokedPolicyBranchFallsBackToTheCurrentChannel", std::string(kStableAndRevokedPreview), "1.0.0",
            policy_of(UpdateChannel::Preview), 0,
            R"({"kind":"available","version":"1.2.0","notes":null,"released":null,"signed":true,"installable":true,"reboot":false})"},
        ChoiceCase{
            "MissingStableBranchScansEveryPlatform",
            std::string(
                R"({"platforms":{"linux-x86_64":{"branches":{"preview":{"releases":[{"version":"3.0.0-rc"}]}}},"mac":{"branches":{"x":{"releases":[{"version":"2.0.0"}]}}}}})"),
            "1.0.0", policy_of(UpdateChannel::Stable), 0, R"({"kind":"notForThisPlatform","version":"3.0.0-rc"})"},
        ChoiceCase{
            "ExperimentalCurrentVersionUsesTheExperimentalBranch",
            std::string(doc(R"("experimental":{"releases":[)" + rel(R"("version":"2.0.0-exp.2")") + "]}")),
            "2.0.0-exp.1", policy_of(UpdateChannel::Stable), 0,
            R"({"kind":"available","version":"2.0.0-exp.2","notes":null,"released":null,"signed":true,"installable":true,"reboot":false})"},
        ChoiceCase{"LaterEntryOfEqualVersionsDecides",
                   std::string(doc(R"("stable":{"releases":[)" + rel(R"("version":"1.1.0","rollout":100)") + "," +
                                   rel(R"("version":"1.1.0","rollout":0)") + "]}")),
                   "1.0.0", policy_of(UpdateChannel::Stable), 0, R"({"kind":"upToDate"})"},
        ChoiceCase{"NewestEqualsCurrent",
                   std::string(doc(R"("stable":{"releases":[)" + rel(R"("version":"1.0.0")") + "]}")), "1.0.0",
                   policy_of(UpdateChannel::Stable), 0, R"({"kind":"upToDate"})"},
        ChoiceCase{
            "ReleaseAbovePreReleaseOfSameNumbers",
            std::string(doc(R"("preview":{"releases":[)" + rel(R"("version":"1.1.0")") + "]}")), "1.1.0-preview.3",
            policy_of(UpdateChannel::Preview), 0,
            R"({"kind":"available","version":"1.1.0","notes":null,"released":null,"signed":true,"installable":true,"reboot":false})"},
        ChoiceCase{"MinFromAboveCurrentWinsOverRolloutAndSkip",
                   std::string(doc(R"("preview":{"releases":[)" +
                                   rel(R"("version":"1.2.0","min_from":"1.0.0","rollout":0)") + "]}")),
                   "1.0.0-preview.9", policy_of(UpdateChannel::Preview, v("1.2.0")), 99,
                   R"({"kind":"cannotInstall","version":"1.2.0"})"},
        ChoiceCase{
            "RolloutFiftyOffersBucketFortyNine",
            std::string(doc(R"("stable":{"releases":[)" + rel(R"("version":"1.1.0","rollout":50)") + "]}")), "1.0.0",
            policy_of(UpdateChannel::Stable), 49,
            R"({"kind":"available","version":"1.1.0","notes":null,"released":null,"signed":true,"installable":true,"reboot":false})"},
        ChoiceCase{"RolloutFiftyHoldsBackBucketFifty",
                   std::string(doc(R"("stable":{"releases":[)" + rel(R"("version":"1.1.0","rollout":50)") + "]}")),
                   "1.0.0", policy_of(UpdateChannel::Stable), 50, R"({"kind":"upToDate"})"},
        ChoiceCase{"SkippedVersionIsSkipped",
                   std::string(doc(R"("stable":{"releases":[)" +
                                   rel(R"("version":"1.2.0","notes":"n","released":"2026-01-02","reboot":true)") +
                                   "]}")),
                   "1.0.0", policy_of(UpdateChannel::Stable, v("1.2.0")), 0, R"({"kind":"skipped","version":"1.2.0"})"},
        ChoiceCase{
            "SkippedFinalIsNotTheCandidatePreRelease",
            std::string(doc(R"("stable":{"releases":[)" +
                            rel(R"("version":"1.2.0-rc.1","notes":"n","released":"2026-01-02","reboot":true)") + "]}")),
            "1.0.0", policy_of(UpdateChannel::Stable, v("1.2.0")), 0,
            R"({"kind":"available","version":"1.2.0-rc.1","notes":"n","released":"2026-01-02","signed":true,"installable":true,"reboot":true})"},
        ChoiceCase{
            "BlankSignatureIsUnsigned",
            std::string(doc(
                R"("stable":{"releases":[{"version":"1.1.0","files":[{"path":"q","type":"Full","sha256":"","sig":"x"},{"path":"q","type":"full","sha256":"","sig":"  "}]}]})")),
            "1.0.0", policy_of(UpdateChannel::Stable), 0,
            R"({"kind":"available","version":"1.1.0","notes":null,"released":null,"signed":false,"installable":true,"reboot":false})"},
        ChoiceCase{
            "PreviewTenIsNewerThanPreviewNine",
            std::string(doc(R"("preview":{"releases":[)" + rel(R"("version":"1.0.0-preview.10")") + "," +
                            rel(R"("version":"1.0.0-preview.8")") + "]}")),
            "1.0.0-preview.9", policy_of(UpdateChannel::Preview), 0,
            R"({"kind":"available","version":"1.0.0-preview.10","notes":null,"released":null,"signed":true,"installable":true,"reboot":false})"},
        ChoiceCase{"NewestBelowCurrentIsNotOffered",
                   std::string(doc(R"("preview":{"releases":[)" + rel(R"("version":"1.0.0-preview.8")") + "]}")),
                   "1.0.0-preview.9", policy_of(UpdateChannel::Preview), 0, R"({"kind":"upToDate"})"},
        ChoiceCase{
            "WithoutFullArtifactIsNotInstallable",
            std::string(doc(
                R"("stable":{"releases":[{"version":"1.1.0","files":[{"path":"q","type":"delta","sha256":"","sig":"x"}]}]})")),
            "1.0.0", policy_of(UpdateChannel::Stable), 0,
            R"({"kind":"available","version":"1.1.0","notes":null,"released":null,"signed":false,"installable":false,"reboot":false})"},
        ChoiceCase{"NoPlatformsIsUpToDate", "{}", "1.0.0", policy_of(UpdateChannel::Stable), 0,
                   R"({"kind":"upToDate"})"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Settings can lag behind the build, for instance when it was replaced by other means than the
// updater, so the current version is the higher of the recorded install and the running build.
TEST(ReleaseChoice, StaleInstalledVersionNeverOffersAStepBack) {
  // The settings say 0.9.0 was installed, but the running build is 1.0.0-preview.9.
  UpdatePolicy policy = policy_of(UpdateChannel::Preview);
  policy.installed_version = v("0.9.0");
  // 1.0.0-preview.2 lies between the two: it is newer than the recorded 0.9.0 but older than the
  // running preview.9. Trusting the record alone would offer a downgrade.
  const std::string manifest = doc(R"("preview":{"releases":[)" + rel(R"("version":"1.0.0-preview.2")") + "]}");
  auto current = current_update_version(policy);
  ASSERT_TRUE(current.has_value());
  // This is the version compiled into the program, so this expectation and the releases around it
  // must move when that version changes.
  EXPECT_EQ(version_text(*current), "1.0.0-preview.9");
  UpdateStatus status = decide_update_status(*current, manifest_of(manifest), policy, "linux-x86_64", 0);
  EXPECT_EQ(to_compact_text(write_update_status(status)), R"({"kind":"upToDate"})");
  // A recorded install above the build is the running version.
  policy.installed_version = v("1.0.0-preview.10");
  EXPECT_EQ(version_text(*current_update_version(policy)), "1.0.0-preview.10");
}

// A version without a pre-release part is stable, one whose pre-release part starts with
// lower-case `exp` is experimental, and any other is preview. The match is by prefix and case, so
// `expo` is experimental while `Exp` and `ex` are preview.
TEST(ReleaseChoice, ChannelOfAVersion) {
  EXPECT_EQ(derived_channel(v("2.0.0")), UpdateChannel::Stable);
  EXPECT_EQ(derived_channel(v("2.0.0-experimental.1")), UpdateChannel::Experimental);
  EXPECT_EQ(derived_channel(v("2.0.0-expo")), UpdateChannel::Experimental);
  EXPECT_EQ(derived_channel(v("2.0.0-Exp")), UpdateChannel::Preview);
  EXPECT_EQ(derived_channel(v("2.0.0-ex")), UpdateChannel::Preview);
}

// The bucket comes from the first two digest bytes read as one big-endian number: 0xe3b0 is 58288,
// which leaves 88.
TEST(ReleaseChoice, RolloutBucketOfTheDeviceId) {
  // The empty identifier's digest begins e3 b0: 58288 % 100.
  EXPECT_EQ(rollout_bucket(""), 88u);
  // The id is hashed as text, so one that is not hexadecimal still gets a bucket in range.
  for (const char* id : {"0123456789abcdef0123456789abcdef", "hand edited"}) EXPECT_LT(rollout_bucket(id), 100u);
}

}  // namespace
}  // namespace qv::update
