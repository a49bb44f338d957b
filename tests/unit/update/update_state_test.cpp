/*
 * Checks the JSON that describes the update state and the release notes. The state tests fill a
 * policy and a runtime, take a snapshot of both and compare the whole compact text, so member
 * names, their order and explicit nulls are all pinned. The notes tests do the same for the seen
 * and updated flags, then check the structure of the built-in notes. The expected texts contain
 * the running version, 1.0.0-preview.9, and must change with it.
 */
#include "update/update_state.h"

#include <gtest/gtest.h>

#include "update/whats_new.h"

namespace qv::update {
namespace {

// For valid version texts only: the result is dereferenced without a check.
Version v(std::string_view text) { return *parse_version(text); }

std::string state_text(const UpdatePolicy& policy, UpdateStatus status, bool checking = false) {
  UpdateRuntime runtime;
  runtime.set_status(std::move(status));
  runtime.checking = checking;
  return to_compact_text(write_update_state(snapshot_update_state(policy, runtime)));
}

// The policy asks for Experimental but has no installed version, and the answer is still
// "preview": the channel comes from the running version, not from policy.channel.
TEST(UpdateState, FreshStartIsUnknownWithTheBuiltInChannel) {
  UpdatePolicy policy;
  policy.channel = UpdateChannel::Experimental;
  EXPECT_EQ(state_text(policy, StatusUnknown{}),
            R"({"currentVersion":"1.0.0-preview.9","channel":"preview","autoCheck":true,"checking":false,)"
            R"("lastChecked":null,"status":{"kind":"unknown"}})");
}

// The installed version's pre-release decides: none gives stable, "experimental.1" gives
// experimental, and "ex" falls to preview. By that rule 0.9.0 would be stable, but it is older
// than the running build and is passed over.
TEST(UpdateState, ChannelFollowsTheInstalledVersion) {
  struct Case {
    const char* installed;
    const char* channel;
  } cases[] = {{"2.0.0", "stable"},
               {"2.0.0-experimental.1", "experimental"},
               {"2.0.0-ex", "preview"},
               // Below the running build: stale, so the built-in version decides.
               {"0.9.0", "preview"}};
  for (const auto& c : cases) {
    UpdatePolicy policy;
    policy.installed_version = v(c.installed);
    UpdateRuntime runtime;
    EXPECT_EQ(channel_word(snapshot_update_state(policy, runtime).channel), c.channel) << c.installed;
  }
}

// Absent notes and release dates are written as null, not left out. Running with checking set
// shows that a check in progress does not hide the last status.
TEST(UpdateState, EveryStatusKindWithItsMembers) {
  UpdatePolicy policy;
  policy.auto_check = false;
  policy.last_checked = 1765000000000;
  struct Case {
    UpdateStatus status;
    const char* json;
  } cases[] = {
      {StatusUpToDate{}, R"({"kind":"upToDate"})"},
      {StatusAvailable{OfferedRelease{v("1.1.0"), std::nullopt, std::nullopt, false, true, false}},
       R"({"kind":"available","version":"1.1.0","notes":null,"released":null,"signed":false,"installable":true,"reboot":false})"},
      {StatusNotForThisPlatform{v("3.0.0")}, R"({"kind":"notForThisPlatform","version":"3.0.0"})"},
      {StatusCannotInstall{v("3.0.0-rc")}, R"({"kind":"cannotInstall","version":"3.0.0-rc"})"},
      {StatusSkipped{v("1.1.0")}, R"({"kind":"skipped","version":"1.1.0"})"},
      {StatusFailed{UpdateProblem::Untrusted, "could not read https://x/quorvane/manifest.json"},
       R"({"kind":"failed","problem":"untrusted","detail":"could not read https://x/quorvane/manifest.json"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(state_text(policy, c.status, true),
              std::string(
                  R"({"currentVersion":"1.0.0-preview.9","channel":"preview","autoCheck":false,"checking":true,)"
                  R"("lastChecked":1765000000000,"status":)") +
                  c.json + "}");
  }
}

// Both flags compare texts, not parsed versions. The previous run "v1.0.0-preview.9" counts as
// updated although it parses to the running version, and a seen version with a trailing space is
// still unseen. With no previous run, updated is false.
TEST(WhatsNew, StateFromSeenVersionAndPreviousRun) {
  struct Case {
    std::optional<std::string> seen;
    std::optional<std::string> previous;
    const char* json;
  } cases[] = {
      {std::nullopt, std::nullopt,
       R"({"currentVersion":"1.0.0-preview.9","notesVersion":"1.0.0-preview.8","seenVersion":null,"updated":false,"unseen":true})"},
      {"1.0.0-preview.8", "1.0.0-preview.8",
       R"({"currentVersion":"1.0.0-preview.9","notesVersion":"1.0.0-preview.8","seenVersion":"1.0.0-preview.8","updated":true,"unseen":false})"},
      {"1.0.0-preview.8 ", "1.0.0-preview.9",
       R"({"currentVersion":"1.0.0-preview.9","notesVersion":"1.0.0-preview.8","seenVersion":"1.0.0-preview.8 ","updated":false,"unseen":true})"},
      {std::nullopt, "v1.0.0-preview.9",
       R"({"currentVersion":"1.0.0-preview.9","notesVersion":"1.0.0-preview.8","seenVersion":null,"updated":true,"unseen":true})"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_compact_text(whats_new_state(c.seen, c.previous)), c.json);
}

TEST(WhatsNew, NotesHoldNineSectionsInOrder) {
  Json notes = built_in_release_notes();
  EXPECT_EQ(notes["version"], "1.0.0-preview.9");
  EXPECT_EQ(notes["notesVersion"], "1.0.0-preview.8");
  EXPECT_EQ(notes["patch"], true);
  std::vector<std::string> titles;
  std::size_t items = 0;
  for (const Json& section : notes["sections"]) {
    std::vector<std::string> keys;
    for (const auto& member : section.items()) keys.push_back(member.key());
    // This order is not alphabetical, so the JSON type has to keep members in the order they were
    // added.
    EXPECT_EQ(keys, (std::vector<std::string>{"title", "blurb", "icon", "items"}));
    titles.push_back(section["title"]);
    items += section["items"].size();
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Getting started", "Mirravel ID", "History and journeys", "Tab groups",
                                              "Bookmarks", "Forms", "Performance", "New Tab", "Polish"}));
  EXPECT_EQ(items, 25u);
}

}  // namespace
}  // namespace qv::update
