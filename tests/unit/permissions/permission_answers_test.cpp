// Answers to prompts, waiting requests denied when their page moves on, and the commands that read and
// change site decisions.
#include "permission_fixture.h"

namespace qv::permissions::testing {
namespace {

class PermissionAnswers : public PermissionTest {
 protected:
  void SetUp() override {
    PermissionTest::SetUp();
    open("http://127.0.0.1:8080/page");  // tab-1
    // Settling comes before the clear, so that whatever opening the tab emits is dropped and not
    // counted by a test.
    shell.settle();
    shell.clear_emitted_events();
  }
  // Takes the id of the first prompt listed for the main window. An empty list records a failure
  // and yields 0 instead of indexing into nothing; the test itself carries on.
  std::uint64_t waiting_id() {
    Json prompts = ok("permission_prompts");
    EXPECT_FALSE(prompts.empty());
    return prompts.empty() ? 0 : prompts[0]["id"].get<std::uint64_t>();
  }
  // Keeps only the reset entries of the view's log, in the order they were made, so that
  // navigations do not disturb the comparisons. The tab must have a content view.
  std::vector<std::string> view_operations(const std::string& tab) {
    std::vector<std::string> resets;
    for (const auto& operation : shell.sim_content_view(tab)->operations()) {
      if (operation.starts_with("reset-permission")) resets.push_back(operation);
    }
    return resets;
  }
};

// Two camera requests of one page share a prompt, so a single answer has to settle both of them.
TEST_F(PermissionAnswers, EachAnswerSettlesTheGroupAndStoresWhatItSays) {
  struct Case {
    const char* answer;
    Answered engine;
    std::optional<PermissionState> stored;
  };
  // The words are matched exactly. "Allow" with a capital and the empty string end as "block"
  // does: denied, and stored as Block. "allow_once" lets the request through but stores nothing.
  const Case cases[] = {
      {"allow", Answered::Allowed, PermissionState::Allow}, {"allow_once", Answered::Allowed, std::nullopt},
      {"block", Answered::Denied, PermissionState::Block},  {"deny", Answered::Denied, PermissionState::Block},
      {"Allow", Answered::Denied, PermissionState::Block},  {"", Answered::Denied, PermissionState::Block},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // The cases share one store. Without this reset the Allow stored by the first case would
    // settle the next requests at once, and no prompt would be there to answer.
    ok("reset_all_site_permissions");
    shell.clear_emitted_events();
    auto first = ask_camera("tab-1");
    auto second = ask_camera("tab-1");
    auto id = waiting_id();
    EXPECT_EQ(ok("answer_permission", Json{{"id", id}, {"answer", c.answer}}), nullptr);
    EXPECT_EQ(first->answer(), c.engine);
    EXPECT_EQ(second->answer(), c.engine);
    auto stored = saved_store().snapshot();
    if (c.stored) {
      EXPECT_EQ(stored["http://127.0.0.1:8080"][PermissionKind::Camera], *c.stored);
    } else {
      EXPECT_TRUE(stored.empty());
    }
    // Two requests were settled, but the change is told once for the group.
    EXPECT_EQ(events("permission-changed").size(), 1u);
    EXPECT_EQ(ok("permission_prompts"), Json::array());
    // The engine forgets what it may have kept of the pair, for every answer.
    EXPECT_EQ(view_operations("tab-1").back(), "reset-permission http://127.0.0.1:8080 camera");
    // An id is good for one answer; a late "allow" is refused with a message.
    Answer again = call("answer_permission", Json{{"id", id}, {"answer", "allow"}});
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.value, "that request is no longer waiting");
  }
}

TEST_F(PermissionAnswers, AllowWritesTheFileOnceAndAPrivateWindowWritesNothing) {
  ask_camera("tab-1");
  ask_camera("tab-1");
  ask("tab-1", Type::Other);
  ok("answer_permission", Json{{"id", waiting_id()}, {"answer", "allow"}});
  // Two camera requests and one unclassified request were allowed together, yet the file holds a
  // single camera entry: allowing the unknown kind leaves no decision. The comparison is exact,
  // down to the indentation and the missing final newline.
  EXPECT_EQ(file_text(),
            "{\n  \"sites\": {\n    \"http://127.0.0.1:8080\": {\n      \"camera\": \"allow\"\n    }\n  }\n}");

  // With the file gone, its presence later can only come from a new write. The check flushes
  // pending saves first, so a delayed write would show as well.
  std::filesystem::remove(permissions_file());
  add_private_window();
  open("http://127.0.0.1:9000/", "window-2");  // tab-2
  shell.settle();
  auto request = ask("tab-2", Type::Notifications);
  ok("answer_permission",
     Json{{"id", ok("permission_prompts", Json::object(), "window-2")[0]["id"]}, {"answer", "allow"}}, "window-2");
  EXPECT_EQ(request->answer(), Answered::Allowed);
  EXPECT_EQ(private_store().effective_state("http://127.0.0.1:9000", PermissionKind::Notifications),
            PermissionState::Allow);
  EXPECT_FALSE(file_written());
  EXPECT_EQ(ok("permission_sites", Json::object(), "window-2"), Json({"http://127.0.0.1:9000"}));
  // The saved store still lists its site although its file was removed: the list comes from
  // memory, and the private site is not in it.
  EXPECT_EQ(ok("permission_sites"), Json({"http://127.0.0.1:8080"}));
}

// Three groups wait here: two on tab-1, from ports 8080 and 9090, and one on tab-2. A load in
// tab-1 must deny both of its groups, whatever origin asked, and leave tab-2 waiting.
TEST_F(PermissionAnswers, ALoadStartOrAClosedTabDeniesWhatWaitsWithOneEvent) {
  auto camera = ask_camera("tab-1");
  auto location = ask("tab-1", Type::Geolocation, false, false, "http://127.0.0.1:9090/");
  open("http://127.0.0.1:8080/other");  // tab-2
  shell.settle();
  auto other = ask("tab-2", Type::Notifications);
  shell.clear_emitted_events();

  shell.sim_content_view("tab-1")->simulate_load("http://127.0.0.1:8080/next");
  shell.settle();
  EXPECT_EQ(camera->answer(), Answered::Denied);
  EXPECT_EQ(location->answer(), Answered::Denied);
  EXPECT_EQ(other->answer(), Answered::None);
  EXPECT_EQ(events("permission-changed").size(), 1u);
  // A denial caused by a load is not a decision of the user, so nothing is stored for the site.
  EXPECT_TRUE(saved_store().snapshot().empty());

  // A load with nothing waiting tells nobody.
  shell.clear_emitted_events();
  shell.sim_content_view("tab-1")->simulate_load("http://127.0.0.1:8080/again");
  shell.settle();
  EXPECT_TRUE(events("permission-changed").empty());

  ok("close_tab", Json{{"tabId", "tab-2"}});
  // There is no settle before this check: the request is already denied when the close command
  // returns.
  EXPECT_EQ(other->answer(), Answered::Denied);
  EXPECT_EQ(events("permission-changed").size(), 1u);
  EXPECT_EQ(ok("permission_prompts"), Json::array());
}

TEST_F(PermissionAnswers, SiteCommandsListSetAndResetDecisions) {
  const Json site = "http://127.0.0.1:8080";
  // A site with nothing stored still gets 8 rows, the basic list. The origin is taken from a full
  // address, so path and query do not matter; about:blank has no web origin and gets no rows.
  EXPECT_EQ(ok("site_permissions", Json{{"origin", "http://127.0.0.1:8080/page?q"}}).size(), 8u);
  EXPECT_EQ(ok("site_permissions", Json{{"origin", "about:blank"}}), Json::array());

  // This kind is not among the 8 basic rows, so storing it adds one and makes 9; the next kind
  // makes 10. The added rows do not follow the order of setting: local_fonts comes first although
  // it was set last.
  Json rows = ok("set_site_permission", Json{{"origin", site}, {"kind", "window_management"}, {"state", "block"}});
  EXPECT_EQ(rows.size(), 9u);
  rows = ok("set_site_permission",
            Json{{"origin", "HTTP://127.0.0.1:8080/x"}, {"kind", "local_fonts"}, {"state", "allow"}});
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[8]["kind"], "local_fonts");
  EXPECT_EQ(rows[9]["kind"], "window_management");
  EXPECT_NE(file_text().find("\"window_management\": \"block\""), std::string::npos);
  EXPECT_EQ(view_operations("tab-1"),
            (std::vector<std::string>{"reset-permission http://127.0.0.1:8080 window_management",
                                      "reset-permission http://127.0.0.1:8080 local_fonts"}));

  Json tab = ok("tab_site_permissions", Json{{"tabId", "tab-1"}});
  EXPECT_EQ(tab["origin"], site);
  EXPECT_EQ(tab["records"], rows);
  EXPECT_EQ(ok("tab_site_permissions", Json{{"tabId", "tab-77"}}).dump(), R"({"origin":null,"records":[]})");

  // Invalid origins and kinds change nothing and tell nobody; "unknown" stores nothing but still resets.
  shell.clear_emitted_events();
  // An origin needs its scheme, and kind names are case-sensitive, so "example.com" and "Camera"
  // are both turned away with an empty list.
  EXPECT_EQ(ok("set_site_permission", Json{{"origin", "example.com"}, {"kind", "camera"}, {"state", "allow"}}),
            Json::array());
  EXPECT_EQ(ok("set_site_permission", Json{{"origin", site}, {"kind", "Camera"}, {"state", "allow"}}), Json::array());
  EXPECT_TRUE(events("permission-changed").empty());
  EXPECT_EQ(ok("set_site_permission", Json{{"origin", site}, {"kind", "unknown"}, {"state", "allow"}}).size(), 10u);
  EXPECT_EQ(events("permission-changed").size(), 1u);
  EXPECT_EQ(view_operations("tab-1").back(), "reset-permission http://127.0.0.1:8080 unknown");

  // Resetting a kind with nothing stored writes nothing but still resets and tells.
  std::filesystem::remove(permissions_file());
  shell.clear_emitted_events();
  EXPECT_EQ(ok("reset_site_permission", Json{{"origin", site}, {"kind", "camera"}}).size(), 10u);
  EXPECT_FALSE(file_written());
  EXPECT_EQ(events("permission-changed").size(), 1u);
  // A stored decision is removed this time, so the file is written again and the extra row goes:
  // 10 becomes 9.
  rows = ok("reset_site_permission", Json{{"origin", site}, {"kind", "local_fonts"}});
  EXPECT_EQ(rows.size(), 9u);
  EXPECT_TRUE(file_written());

  EXPECT_EQ(ok("permission_sites"), Json({site}));
  // Resetting the whole site takes away window_management too, which leaves the 8 basic rows, and
  // a site without decisions drops out of the site list.
  rows = ok("reset_site_permissions", Json{{"origin", site}});
  EXPECT_EQ(rows.size(), 8u);
  EXPECT_EQ(ok("permission_sites"), Json::array());
  EXPECT_EQ(ok("reset_site_permissions", Json{{"origin", "nope"}}), Json::array());

  ok("set_site_permission", Json{{"origin", "https://a.example"}, {"kind", "camera"}, {"state", "block"}});
  ok("set_site_permission", Json{{"origin", "https://b.example"}, {"kind", "midi"}, {"state", "allow"}});
  ok("set_site_permission", Json{{"origin", "https://c.example"}, {"kind", "geolocation"}, {"state", "allow"}});
  shell.clear_emitted_events();
  // The result counts what was removed: 3 for three sites with one decision each, and 0 when
  // repeated. One event covers them all, and the emptied store is still written as a file with no
  // sites.
  EXPECT_EQ(ok("reset_all_site_permissions"), 3);
  EXPECT_EQ(events("permission-changed").size(), 1u);
  EXPECT_EQ(file_text(), "{\n  \"sites\": {}\n}");
  EXPECT_EQ(ok("reset_all_site_permissions"), 0);

  // Missing arguments refuse the call and name the key.
  Answer missing = call("set_site_permission", Json{{"origin", site}, {"kind", "camera"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.value.get<std::string>().find("state"), std::string::npos);
}

}  // namespace
}  // namespace qv::permissions::testing
