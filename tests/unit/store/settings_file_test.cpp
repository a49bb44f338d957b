/*
 * Tests how settings JSON becomes a SettingsFile and how a SettingsFile becomes text again. The
 * reading tests go through one helper that parses and then reads, so syntax errors and reader
 * errors arrive in the same Result. The writing tests look for fragments of the text, which ties
 * them to its spacing and member order as well as its values.
 */
#include "store/settings_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv::store {
namespace {

Result<SettingsFile> read(const char* text) {
  auto json = parse_json_strict(text);
  if (!json) return error(json.error());
  return read_settings_file(*json);
}

// Comparing the written texts checks the written members at once, without naming each default
// here.
TEST(SettingsFile, OnlyTheFirstRunMemberReadsAsDefaultsWithIt) {
  auto settings = read(R"({"bui_complete": true})");
  ASSERT_TRUE(settings.ok());
  SettingsFile expected;
  expected.bui_complete = true;
  EXPECT_EQ(settings_file_text(*settings), settings_file_text(expected));
}

// The switches are set opposite to their defaults, so one that was skipped would show. The zoom is
// given as the integer 2 and must read as 2.0.
TEST(SettingsFile, ReadsEveryMember) {
  auto settings = read(R"({"bui_complete": true, "download_dir": "/home/u/Downloads", "search_engine": "duckDuckGo",
      "startup": "newTab", "chrome_behaviour": "autoHide", "homepage": "https://start.example/", "default_zoom": 2,
      "new_tab_recents": false, "show_bookmarks_bar": true, "memory_saver": true, "energy_saver": true,
      "autofill": false, "whats_new_seen": "1.0.0", "update": {"channel": "preview"}})");
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_EQ(settings->download_dir, "/home/u/Downloads");
  EXPECT_EQ(settings->search_engine, SearchEngine::DuckDuckGo);
  EXPECT_EQ(settings->startup, StartupBehaviour::NewTab);
  EXPECT_EQ(settings->chrome_behaviour, ChromeBehaviour::AutoHide);
  EXPECT_EQ(settings->homepage, "https://start.example/");
  EXPECT_EQ(settings->default_zoom, 2.0);
  EXPECT_FALSE(settings->new_tab_recents);
  EXPECT_TRUE(settings->show_bookmarks_bar && settings->memory_saver && settings->energy_saver);
  EXPECT_FALSE(settings->autofill);
  EXPECT_EQ(settings->whats_new_seen, "1.0.0");
  EXPECT_EQ(settings->update.channel, update::UpdateChannel::Preview);
}

// A member left out takes its default, but null is a value of the wrong type unless the member is
// optional.
TEST(SettingsFile, NullIsNoneOnlyForTheThreeOptionalTexts) {
  EXPECT_TRUE(read(R"({"homepage": null, "download_dir": null, "whats_new_seen": null})").ok());
  for (const char* text : {R"({"autofill": null})", R"({"search_engine": null})", R"({"default_zoom": null})",
                           R"({"update": null})", R"({"bui_complete": null})"}) {
    EXPECT_FALSE(read(text).ok()) << text;
  }
}

TEST(SettingsFile, RejectsWrongWordsAndTypes) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Words are case-sensitive, so "newtab" is not "newTab", and text is not converted to a number.
  // The bad version sits inside "update", yet its error comes out unchanged.
  const Case cases[] = {
      {R"({"search_engine": "Google"})",
       "unknown variant `Google`, expected `google`, `duckDuckGo`, `bing` or `brave`"},
      {R"({"startup": "newtab"})", "unknown variant `newtab`, expected `restore` or `newTab`"},
      {R"({"chrome_behaviour": 1})", "invalid type: integer `1`, expected enum ChromeBehaviour"},
      {R"({"default_zoom": "1.5"})", "invalid type: string \"1.5\", expected f64"},
      {R"({"update": {"skipped_version": "next"}})", "`next` is not a version this browser understands"},
      {R"([])", "invalid type: sequence, expected struct SettingsFile"},
  };
  for (const auto& c : cases) {
    auto settings = read(c.text);
    ASSERT_FALSE(settings.ok()) << c.text;
    EXPECT_EQ(settings.error(), c.message) << c.text;
  }
}

TEST(SettingsFile, WritesZoomInShortestFormAndNonFiniteAsNull) {
  // The trailing comma is part of the search, so 1.1 cannot be matched by a longer number such as
  // 1.10000000000000009.
  const std::pair<double, const char*> cases[] = {
      {2.0, "\"default_zoom\": 2.0,"},           {1.1, "\"default_zoom\": 1.1,"},
      {0.25, "\"default_zoom\": 0.25,"},         {std::numeric_limits<double>::infinity(), "\"default_zoom\": null,"},
      {std::nan(""), "\"default_zoom\": null,"},
  };
  for (const auto& [zoom, line] : cases) {
    SettingsFile settings;
    settings.default_zoom = zoom;
    EXPECT_NE(settings_file_text(settings).find(line), std::string::npos) << line;
  }
}

TEST(SettingsFile, UnknownMembersAndAMissingPolicyAreGoneOrFilledOnWrite) {
  auto settings = read(R"({"bui_complete": true, "legacy_theme": "dark"})");
  ASSERT_TRUE(settings.ok());
  auto text = settings_file_text(*settings);
  EXPECT_EQ(text.find("legacy_theme"), std::string::npos);
  // "update" was not in the input, so this block comes from the defaults. The fragment also fixes
  // the two-space indent and the order of its first members.
  EXPECT_NE(text.find("  \"update\": {\n    \"auto_check\": true,\n    \"channel\": \"stable\",\n"), std::string::npos);
  // The text ends at the closing brace, with no newline after it.
  EXPECT_EQ(text.back(), '}');
}

}  // namespace
}  // namespace qv::store
