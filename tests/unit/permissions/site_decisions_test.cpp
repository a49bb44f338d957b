// Permission kinds and states, site origins, and the stored decisions with their file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "permissions/permission_kinds.h"
#include "permissions/site_origin.h"
#include "permissions/site_permissions.h"
#include "support/temp_folder.h"

namespace qv::permissions {
namespace {

using qv::testing::read_text;
using qv::testing::TempFolder;
using qv::testing::write_text;

TEST(PermissionKinds, NamesDefaultsLabelsAndPhrasesFollowTheKindOrder) {
  struct Row {
    PermissionKind kind;
    int value;
    const char* name;
    PermissionState default_state;
    const char* label;
    const char* phrase;
  };
  // clang-format off
  const Row rows[] = {
      {PermissionKind::Camera, 0, "camera", PermissionState::Ask, "Camera", "use your camera"},
      {PermissionKind::Microphone, 1, "microphone", PermissionState::Ask, "Microphone", "use your microphone"},
      {PermissionKind::Geolocation, 2, "geolocation", PermissionState::Ask, "Location", "know your location"},
      {PermissionKind::Notifications, 3, "notifications", PermissionState::Ask, "Notifications", "send you notifications"},
      {PermissionKind::ClipboardRead, 4, "clipboard_read", PermissionState::Ask, "Clipboard", "see text you have copied"},
      {PermissionKind::LocalFonts, 5, "local_fonts", PermissionState::Ask, "Local fonts", "see the fonts on your computer"},
      {PermissionKind::OtherSensors, 6, "other_sensors", PermissionState::Ask, "Motion sensors", "use your device's motion sensors"},
      {PermissionKind::Midi, 7, "midi", PermissionState::Ask, "MIDI devices", "use your MIDI devices"},
      {PermissionKind::Autoplay, 8, "autoplay", PermissionState::Allow, "Autoplay", "play media automatically"},
      {PermissionKind::WindowManagement, 9, "window_management", PermissionState::Ask, "Window placement", "place windows on your screens"},
      {PermissionKind::FileReadWrite, 10, "file_read_write", PermissionState::Ask, "Files", "read and write files you choose"},
      {PermissionKind::AutomaticDownloads, 11, "automatic_downloads", PermissionState::Ask, "Multiple downloads", "download multiple files"},
      {PermissionKind::DurableStorage, 12, "durable_storage", PermissionState::Ask, "Persistent storage", "keep its data on this device"},
      {PermissionKind::Unknown, 13, "unknown", PermissionState::Ask, "", "use an unrecognised capability"},
  };
  // clang-format on
  ASSERT_EQ(std::size(rows), kPermissionKindCount);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<int>(row.kind), row.value);
    EXPECT_EQ(permission_kind_at(static_cast<std::size_t>(row.value)), row.kind);
    EXPECT_EQ(permission_kind_name(row.kind), row.name);
    EXPECT_EQ(permission_kind_from_name(row.name), row.kind);
    EXPECT_EQ(default_state(row.kind), row.default_state);
    EXPECT_EQ(permission_kind_label(row.kind), row.label);
    EXPECT_EQ(permission_phrase(row.kind), row.phrase);
  }
  for (const char* wrong : {"Camera", " camera", "camera ", "", "deny"}) {
    EXPECT_EQ(permission_kind_from_name(wrong), std::nullopt) << wrong;
  }
  EXPECT_EQ(permission_state_from_name("block"), PermissionState::Block);
  for (const char* wrong : {"Allow", "deny", ""}) EXPECT_EQ(permission_state_from_name(wrong), std::nullopt) << wrong;
}

TEST(SiteOrigins, NormaliseWebAddressesAndRefuseTheRest) {
  const std::pair<const char*, const char*> rows[] = {
      {"https://WWW.Example.COM/a/b?q=1#frag", "https://www.example.com"},
      {"HTTPS://example.com:443/", "https://example.com"},
      {"http://example.com:443/", "http://example.com:443"},
      {"http://example.com:80/", "http://example.com"},
      {"https://user:secret@example.com:8443/x", "https://example.com:8443"},
      {"http://127.0.0.1:3000/", "http://127.0.0.1:3000"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"https://example.com./", "https://example.com."},
      {"example.com", nullptr},
      {"about:blank", nullptr},
      {"file:///home/user/page.html", nullptr},
      {"ftp://example.com/", nullptr},
      {"quorvane//settings", nullptr},
      {"", nullptr},
  };
  for (const auto& [address, expected] : rows) {
    auto origin = parse_site_origin(address);
    if (expected == nullptr) {
      EXPECT_EQ(origin, std::nullopt) << address;
    } else {
      ASSERT_TRUE(origin) << address;
      EXPECT_EQ(origin->text(), expected) << address;
    }
  }
  EXPECT_NE(parse_site_origin("https://example.com./")->text(), parse_site_origin("https://example.com/")->text());
}

SiteOrigin origin(const char* address) { return *parse_site_origin(address); }

class SiteDecisionFile : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return folder / "permissions.json"; }
  std::shared_ptr<SitePermissionStore> load(std::string* log = nullptr) {
    ::testing::internal::CaptureStderr();
    auto store = load_site_permissions(folder.path());
    std::string lines = ::testing::internal::GetCapturedStderr();
    if (log) *log = lines;
    return store;
  }
  std::vector<std::filesystem::path> set_aside() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (entry.path().filename().string().starts_with("permissions.json.corrupt-")) found.push_back(entry.path());
    }
    return found;
  }
  TempFolder folder;
};

TEST_F(SiteDecisionFile, StartUpReadsWhatItCanAndSaysSo) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::size_t sites;
    bool error_line;
  };
  const Case cases[] = {
      {"no file", std::nullopt, 0, false},
      {"empty object", "{}", 0, false},
      {"empty sites", "{\"sites\":{}}", 0, false},
      {"other members skipped", "{\"other\":[1,2],\"sites\":{\"https://a.example\":{\"camera\":\"allow\"}}}", 1, false},
      {"explicit ask and unknown kept",
       "{\"sites\":{\"https://a.example\":{\"autoplay\":\"ask\",\"unknown\":\"block\"},\"HTTPS://B\":{}}}", 2, false},
      {"kind in capitals", "{\"sites\":{\"https://a.example\":{\"Camera\":\"allow\"}}}", 0, true},
      {"unknown state", "{\"sites\":{\"https://a.example\":{\"camera\":\"deny\"}}}", 0, true},
      {"null state", "{\"sites\":{\"https://a.example\":{\"camera\":null}}}", 0, true},
      {"not an object", "[]", 0, true},
      {"not JSON", "{\"sites\":", 0, true},
      {"invalid UTF-8", std::string("{\"sites\":{\"\xff\":{}}}"), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file());
    if (c.text) write_text(file(), *c.text);
    std::string log;
    auto store = load(&log);
    EXPECT_EQ(store->site_count(), c.sites);
    EXPECT_NE(log.find("[PERMISSION] loaded " + std::to_string(c.sites) + " site(s) from the permission store\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("could not be parsed") != std::string::npos, c.error_line) << log;
  }
  write_text(file(), "7");
  std::string log;
  load(&log);
  EXPECT_NE(log.find("[PERMISSION] " + file().string() +
                     " could not be parsed (invalid type: integer `7`, expected struct PermissionFile"),
            std::string::npos)
      << log;
}

TEST_F(SiteDecisionFile, ExplicitAskOverridesTheAutoplayDefaultAndUnknownIsNeverShown) {
  write_text(file(), R"({"sites":{"https://a.example":{"autoplay":"ask","unknown":"allow"}}})");
  auto store = load();
  EXPECT_EQ(store->effective_state("https://a.example", PermissionKind::Autoplay), PermissionState::Ask);
  EXPECT_EQ(store->effective_state("https://b.example", PermissionKind::Autoplay), PermissionState::Allow);
  EXPECT_EQ(store->effective_state("https://a.example", PermissionKind::Unknown), PermissionState::Ask);
  for (const auto& record : store->records(origin("https://a.example/"))) {
    EXPECT_NE(record.kind, PermissionKind::Unknown);
  }
}

TEST_F(SiteDecisionFile, WritesOriginsInByteOrderAndKindsInKindOrder) {
  auto store = load();
  store->set_decision(origin("http://a.example:8080"), PermissionKind::Midi, PermissionState::Block);
  store->set_decision(origin("http://a.example"), PermissionKind::DurableStorage, PermissionState::Block);
  store->set_decision(origin("http://a.example"), PermissionKind::Autoplay, PermissionState::Block);
  store->set_decision(origin("http://a.example"), PermissionKind::Midi, PermissionState::Block);
  store->set_decision(origin("http://a.example"), PermissionKind::Geolocation, PermissionState::Allow);
  store->set_decision(origin("http://a.example"), PermissionKind::Camera, PermissionState::Allow);
  store->flush_saves();
  EXPECT_EQ(read_text(file()),
            "{\n"
            "  \"sites\": {\n"
            "    \"http://a.example\": {\n"
            "      \"camera\": \"allow\",\n"
            "      \"geolocation\": \"allow\",\n"
            "      \"midi\": \"block\",\n"
            "      \"autoplay\": \"block\",\n"
            "      \"durable_storage\": \"block\"\n"
            "    },\n"
            "    \"http://a.example:8080\": {\n"
            "      \"midi\": \"block\"\n"
            "    }\n"
            "  }\n"
            "}");
  EXPECT_EQ(load()->snapshot(), store->snapshot());
}

TEST_F(SiteDecisionFile, WritesOnlyWhenTheEffectiveDecisionChanges) {
  auto store = load();
  // An explicit allow for autoplay changes nothing that matters: memory only.
  store->set_decision(origin("https://a.example"), PermissionKind::Autoplay, PermissionState::Allow);
  store->flush_saves();
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(store->site_count(), 1u);

  store->set_decision(origin("https://a.example"), PermissionKind::Camera, PermissionState::Block);
  store->flush_saves();
  EXPECT_NE(read_text(file()).find("\"autoplay\": \"allow\""), std::string::npos);

  // Ask removes the entry, and the origin with its last kind.
  store->set_decision(origin("https://a.example"), PermissionKind::Autoplay, PermissionState::Ask);
  store->set_decision(origin("https://a.example"), PermissionKind::Camera, PermissionState::Ask);
  store->flush_saves();
  EXPECT_EQ(store->site_count(), 0u);
  EXPECT_EQ(read_text(file()), "{\n  \"sites\": {}\n}");
  EXPECT_EQ(read_text(file()).size(), 17u);

  // Nothing is ever stored for Unknown.
  store->set_decision(origin("https://a.example"), PermissionKind::Unknown, PermissionState::Allow);
  EXPECT_EQ(store->site_count(), 0u);
}

TEST_F(SiteDecisionFile, AnUnreadableFileIsKeptAsideBeforeTheFirstSaveReplacesIt) {
  write_text(file(), R"({"sites":{"https://a.example":{"Camera":"allow"}}})");
  auto store = load();
  EXPECT_EQ(read_text(file()), R"({"sites":{"https://a.example":{"Camera":"allow"}}})");
  EXPECT_TRUE(set_aside().empty());
  store->set_decision(origin("https://b.example"), PermissionKind::Camera, PermissionState::Allow);
  store->flush_saves();
  auto kept = set_aside();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_text(kept[0]), R"({"sites":{"https://a.example":{"Camera":"allow"}}})");
  EXPECT_NE(read_text(file()).find("https://b.example"), std::string::npos);
  // Only once: the next save just writes.
  store->set_decision(origin("https://c.example"), PermissionKind::Camera, PermissionState::Allow);
  store->flush_saves();
  EXPECT_EQ(set_aside().size(), 1u);
}

TEST_F(SiteDecisionFile, PrivateDecisionsAreNeverWritten) {
  PrivateSitePermissions store;
  store.set_decision(origin("https://a.example"), PermissionKind::Camera, PermissionState::Allow);
  store.forget(origin("https://a.example"));
  store.set_decision(origin("https://a.example"), PermissionKind::Camera, PermissionState::Block);
  store.take_all();
  store.flush_saves();
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(SiteDecisionFile, OverlappingSavesEndWithTheNewestDecisions) {
  auto store = load();
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&store, t] {
      for (int i = 0; i < 50; ++i) {
        auto site = origin(("https://site" + std::to_string(t) + ".example:" + std::to_string(1000 + i)).c_str());
        store->set_decision(site, PermissionKind::Camera, PermissionState::Allow);
      }
    });
  }
  for (auto& writer : writers) writer.join();
  store->set_decision(origin("https://last.example"), PermissionKind::Midi, PermissionState::Block);
  store->flush_saves();
  auto reloaded = load();
  EXPECT_EQ(reloaded->site_count(), 201u);
  EXPECT_EQ(reloaded->snapshot(), store->snapshot());
}

TEST_F(SiteDecisionFile, RecordsListTheEightKindsThenOtherStoredOnes) {
  auto store = load();
  auto fixed = write_site_records(store->records(origin("https://a.example")));
  ASSERT_EQ(fixed.size(), 8u);
  std::vector<std::string> kinds;
  for (const auto& row : fixed) {
    kinds.push_back(row["kind"]);
    EXPECT_EQ(row["state"], row["defaultState"]);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"camera", "microphone", "geolocation", "notifications", "clipboard_read",
                                             "midi", "autoplay", "durable_storage"}));
  EXPECT_EQ(fixed[6].dump(), R"({"kind":"autoplay","label":"Autoplay","state":"allow","defaultState":"allow"})");

  store->set_decision(origin("https://a.example"), PermissionKind::WindowManagement, PermissionState::Block);
  store->set_decision(origin("https://a.example"), PermissionKind::LocalFonts, PermissionState::Allow);
  auto rows = write_site_records(store->records(origin("https://A.example/page?q")));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[8]["kind"], "local_fonts");
  EXPECT_EQ(rows[9]["kind"], "window_management");
  EXPECT_EQ(rows[9]["state"], "block");
}

}  // namespace
}  // namespace qv::permissions
