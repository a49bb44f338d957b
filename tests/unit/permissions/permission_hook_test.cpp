// The request hook on the sim engine: stored decisions settle requests at once, the rest wait in
// prompts grouped by tab, requesting origin and top-level origin.
#include "permission_fixture.h"

namespace qv::permissions::testing {
namespace {

// Raises permission requests on simulated views and checks how the hook decides them. The asking
// page's origin and the tab's top-level origin are worked out first, then the requested kinds are
// looked up in the decisions that apply to the tab's window; the request is allowed, denied or
// left waiting in a prompt. Results are read from the request, the prompt list, the events and the
// log on stderr. Reading the log also empties it, so a test that looks for its own lines must
// first take the earlier ones.
class PermissionHook : public PermissionTest {
 protected:
  void SetUp() override {
    PermissionTest::SetUp();
    open("http://127.0.0.1:8080/page");  // tab-1
    shell.settle();
    shell.clear_emitted_events();
  }
};

// The second request finds a group of the same tab and origins still waiting, so it extends that
// prompt instead of opening another.
TEST_F(PermissionHook, NothingStoredPromptsAndMicrophoneJoinsTheCameraGroup) {
  auto camera = ask_camera("tab-1");
  EXPECT_EQ(camera->answer(), Answered::None);
  EXPECT_NE(take_log().find("[PERMISSION] tab=tab-1 requester=http://127.0.0.1:8080 top_level=http://127.0.0.1:8080 "
                            "kind=Camera stored=Ask decision=Prompt"),
            std::string::npos);
  auto requested = events("permission-requested");
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0]["target"], "main");
  // The payload is compared as text, so the order of its keys counts as well as their values.
  EXPECT_EQ(requested[0]["payload"].dump(),
            R"({"id":1,"tabId":"tab-1","origin":"http://127.0.0.1:8080","topLevelOrigin":"http://127.0.0.1:8080",)"
            R"("thirdParty":false,"kinds":["camera"],"phrases":["use your camera"]})");

  auto microphone = ask("tab-1", Type::UserMedia, true, false);
  requested = events("permission-requested");
  // The events were not cleared in between, so entry 0 is the first announcement and entry 1 the
  // second. The second repeats id 1 with the longer list of kinds, which tells the chrome to
  // update the prompt it has.
  ASSERT_EQ(requested.size(), 2u);
  EXPECT_EQ(requested[1]["payload"]["id"], 1);
  EXPECT_EQ(requested[1]["payload"]["kinds"], Json({"camera", "microphone"}));
  EXPECT_EQ(requested[1]["payload"]["phrases"], Json({"use your camera", "use your microphone"}));

  Json prompts = ok("permission_prompts");
  ASSERT_EQ(prompts.size(), 1u);
  // The list command and the latest event must describe the prompt identically.
  EXPECT_EQ(prompts[0], requested[1]["payload"]);
  // Another window lists none of them.
  add_native_window("window-2");
  register_window("window-2", browser::WindowKind::Normal);
  EXPECT_EQ(ok("permission_prompts", Json::object(), "window-2"), Json::array());
}

TEST_F(PermissionHook, OneRequestForCameraAndMicrophoneIsOnePromptOfTwoKinds) {
  auto both = ask("tab-1", Type::UserMedia, true, true);
  Json prompts = ok("permission_prompts");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0]["kinds"], Json({"camera", "microphone"}));
  // One answer covers every kind of the request, so Allow is stored for camera and microphone
  // separately.
  ok("answer_permission", Json{{"id", prompts[0]["id"]}, {"answer", "allow"}});
  EXPECT_EQ(both->answer(), Answered::Allowed);
  EXPECT_EQ(saved_store().effective_state("http://127.0.0.1:8080", PermissionKind::Camera), PermissionState::Allow);
  EXPECT_EQ(saved_store().effective_state("http://127.0.0.1:8080", PermissionKind::Microphone), PermissionState::Allow);
}

TEST_F(PermissionHook, StoredDecisionsSettleAtOnceButUnknownAlwaysAsks) {
  auto site = *parse_site_origin("http://127.0.0.1:8080");
  saved_store().set_decision(site, PermissionKind::Camera, PermissionState::Allow);
  saved_store().set_decision(site, PermissionKind::Geolocation, PermissionState::Block);
  saved_store().set_decision(site, PermissionKind::Microphone, PermissionState::Block);
  // Empties the log, so that the first case below searches only the lines of its own request.
  take_log();

  struct Case {
    Type type;
    bool audio, video;
    Answered expected;
    const char* line;
  };
  const Case cases[] = {
      {Type::UserMedia, false, true, Answered::Allowed, "kind=Camera stored=Allow decision=Allow"},
      {Type::Geolocation, false, false, Answered::Denied, "kind=Geolocation stored=Block decision=Deny"},
      // Camera allowed but microphone blocked: the whole request is denied.
      {Type::UserMedia, true, true, Answered::Denied, "kind=Microphone stored=Block decision=Deny"},
      {Type::Clipboard, false, false, Answered::None, "kind=ClipboardRead stored=Ask decision=Prompt"},
      {Type::Other, false, false, Answered::None, "kind=Unknown stored=Ask decision=Prompt"},
  };
  // The order matters to the checks after the loop: the last two cases leave their requests
  // waiting, and those form the prompt read there. Each pass takes the log, so a line cannot match
  // a later case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto request = ask("tab-1", c.type, c.audio, c.video);
    EXPECT_EQ(request->answer(), c.expected);
    EXPECT_NE(take_log().find(c.line), std::string::npos);
  }
  ask("tab-1", Type::Other);
  EXPECT_NE(take_log().find("[PERMISSION] tab=tab-1 engine kind WebKitTest is unclassified - asking the user"),
            std::string::npos);
  Json prompts = ok("permission_prompts");
  // Three requests wait by now, one for the clipboard and two unclassified, but the prompt names
  // two kinds: a kind already in the group is not listed twice.
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0]["kinds"], Json({"clipboard_read", "unknown"}));
  EXPECT_EQ(prompts[0]["phrases"][1], "use an unrecognised capability");

  // The device names follow the camera decision; nobody is asked.
  EXPECT_EQ(ask("tab-1", Type::DeviceInfo)->answer(), Answered::Allowed);
  saved_store().set_decision(site, PermissionKind::Camera, PermissionState::Ask);
  // With the camera back at Ask, the device names are denied rather than prompted for.
  EXPECT_EQ(ask("tab-1", Type::DeviceInfo)->answer(), Answered::Denied);
}

// A file address gives no web origin to store a decision under, so its request is denied at once
// and forms no prompt.
TEST_F(PermissionHook, PagesWithoutAWebOriginAreDeniedAndOtherOriginsFormTheirOwnGroups) {
  EXPECT_EQ(ask("tab-1", Type::Notifications, false, false, "file:///home/user/page.html")->answer(), Answered::Denied);
  EXPECT_NE(take_log().find("requester=<none> top_level=http://127.0.0.1:8080 kind=Notifications stored=no origin "
                            "decision=Deny"),
            std::string::npos);

  // The port is part of an origin: a frame on 9090 inside a page on 8080 counts as third party and
  // gets a group of its own, apart from the page's request for the same kind.
  ask("tab-1", Type::Notifications, false, false, "http://127.0.0.1:9090/frame");
  ask("tab-1", Type::Notifications);
  Json prompts = ok("permission_prompts");
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0]["origin"], "http://127.0.0.1:9090");
  EXPECT_EQ(prompts[0]["topLevelOrigin"], "http://127.0.0.1:8080");
  EXPECT_EQ(prompts[0]["thirdParty"], true);
  // The ids run 1 and 2, so the request denied above used none, and prompts are listed in the
  // order they were asked.
  EXPECT_EQ(prompts[1]["id"], 2);
  EXPECT_EQ(prompts[1]["thirdParty"], false);
}

TEST_F(PermissionHook, ATabShowingAnInternalPageHasNoTopLevelOrigin) {
  // The tab record and its view are made by hand under the same label, tab-9, which is how the
  // helper finds the view to ask from. The view gets the shell's own page hooks, so its requests
  // take the usual path.
  browser::BrowserTab settings;
  settings.id = settings.label = "tab-9";
  settings.target = browser::InternalTarget{browser::InternalRoute::Settings};
  put_tabs("main", {settings});
  auto created = shell.create_content_view(platform::ContentViewConfig{.label = "tab-9", .window_label = "main"},
                                           shell.state<browser::TabPageHooks>());
  ASSERT_TRUE(created.ok());
  ask("tab-9", Type::Geolocation, false, false, "https://maps.example/");
  EXPECT_NE(take_log().find("requester=https://maps.example top_level=<none> kind=Geolocation"), std::string::npos);
  Json prompts = ok("permission_prompts");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0]["topLevelOrigin"], "");
  EXPECT_EQ(prompts[0]["thirdParty"], false);
}

TEST_F(PermissionHook, APrivateWindowReadsOnlyThePrivateDecisions) {
  // The Allow is saved for the very origin that both tabs show, so only the window can make their
  // answers differ: tab-2 in the private window still waits, while tab-1 is allowed at once.
  saved_store().set_decision(*parse_site_origin("http://127.0.0.1:8080"), PermissionKind::Notifications,
                             PermissionState::Allow);
  add_private_window();
  open("http://127.0.0.1:8080/page", "window-2");  // tab-2
  shell.settle();
  EXPECT_EQ(ask("tab-2", Type::Notifications)->answer(), Answered::None);
  EXPECT_EQ(ask("tab-1", Type::Notifications)->answer(), Answered::Allowed);
  // The one waiting request is listed for its own window and not for the main one.
  EXPECT_EQ(ok("permission_prompts", Json::object(), "window-2").size(), 1u);
  EXPECT_EQ(ok("permission_prompts").size(), 0u);
}

// Autoplay is a question put to the view by address, with no prompt. It is allowed while nothing
// is stored, and a Block covers every path of its origin but no other origin.
TEST_F(PermissionHook, AutoplayFollowsTheSiteDecision) {
  auto* view = shell.sim_content_view("tab-1");
  EXPECT_TRUE(view->autoplay_allowed("http://127.0.0.1:8080/video"));
  ok("set_site_permission", Json{{"origin", "http://127.0.0.1:8080"}, {"kind", "autoplay"}, {"state", "block"}});
  // The same view answers differently after the command, without a reload, so the decision is not
  // fixed when the view is built.
  EXPECT_FALSE(view->autoplay_allowed("http://127.0.0.1:8080/video"));
  EXPECT_TRUE(view->autoplay_allowed("http://other.example/"));
}

}  // namespace
}  // namespace qv::permissions::testing
