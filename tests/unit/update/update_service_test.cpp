// The check and the install against an update service on the loopback, over TLS with a test authority,
// signed with a key made for the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "fakes/loopback_http_server.h"
#include "fakes/test_certificates.h"
#include "platform/sim/sim_shell.h"
#include "signing_key.h"
#include "support/listening_chrome.h"
#include "support/temp_folder.h"
#include "update/pending_update.h"
#include "update/update_check.h"
#include "update/update_install.h"
#include "util/crypto/base64.h"
#include "util/crypto/sha256.h"

namespace qv::update {
namespace {

using qv::testing::read_text;
using qv::testing::TempFolder;
using qv::testing::write_text;

// The update service: files by path below "/quorvane"; a missing one answers 404.
class UpdateServer {
 public:
  explicit UpdateServer(const fakes::CertifiedKey& identity) : server_(identity) {
    server_.routes().Get(R"(/quorvane/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard guard(lock_);
      // Asked before files_, so a path that was both published and trickled answers slowly.
      if (trickled_.count(request.matches[1].str()) != 0) {
        // The head at once, then a byte now and then for minutes (until the server stops): never a
        // stop, never a useful speed.
        response.status = 200;
        // httplib calls this provider while writing the response, after the handler has returned
        // and released lock_. A slow body therefore does not block put() or stop_trickling().
        response.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
          // 1000 bytes, 300 ms apart, last about five minutes. That is some 17 bytes in five
          // seconds, far under the 1024 of the stall limit install() passes. A failed write, as
          // when the client hangs up, ends the loop early.
          for (int i = 0; i < 1000 && sink.write("x", 1); ++i) server_.stall(std::chrono::milliseconds(300));
          return false;
        });
        return;
      }
      auto found = files_.find(request.matches[1].str());
      if (found == files_.end()) {
        response.status = 404;
        response.set_content("<html>not here</html>", "text/html");
        return;
      }
      response.status = found->second.first;
      response.set_content(found->second.second, "application/octet-stream");
    });
    // Started last: the route is registered and the members it reads are built before a request
    // can arrive.
    server_.start();
  }
  // Replaces what the path served before. A trickle mark on the path stays and still wins over the
  // new body.
  void put(const std::string& path, std::string body, int status = 200) {
    std::lock_guard guard(lock_);
    files_[path] = {status, std::move(body)};
  }
  // The path needs no entry in files_. The mark outlasts later publishing until stop_trickling()
  // clears it.
  void trickle(const std::string& path) {
    std::lock_guard guard(lock_);
    trickled_.insert(path);
  }
  void remove(const std::string& path) {
    std::lock_guard guard(lock_);
    files_.erase(path);
  }
  void stop_trickling() {
    std::lock_guard guard(lock_);
    trickled_.clear();
  }
  std::string base() const { return server_.url("/quorvane"); }

 private:
  fakes::LoopbackHttpServer server_;
  std::mutex lock_;
  std::map<std::string, std::pair<int, std::string>> files_;
  std::set<std::string> trickled_;
};

// Gives each test its own authority, TLS server, signing key, policy and simulated shell. The
// leading colons on the base class are needed because qv::testing would otherwise be found first.
// Inside the class its own name hides the service type, so that one is written
// update::UpdateService.
class UpdateService : public ::testing::Test {
 protected:
  void SetUp() override {
    ca_ = fakes::make_certificate_authority("quorvane update test CA");
    fakes::write_certificate_pem(ca_, folder_ / "ca.pem");
    server_ = std::make_unique<UpdateServer>(fakes::make_server_certificate(ca_, "IP:127.0.0.1"));
    service_ = update::UpdateService{server_->base(), key_.public_key_text(), folder_ / "ca.pem"};
    auto access = std::make_shared<PolicyAccess>();
    // These callbacks connect the code under test to policy_: a test arranges a policy by writing
    // the field and reads back what was stored there. The return is by value, so the caller works
    // on a snapshot taken under the lock.
    access->copy = [this] {
      std::lock_guard guard(policy_lock_);
      return policy_;
    };
    access->set_device_id = [this](const std::string& id) {
      std::lock_guard guard(policy_lock_);
      policy_.device_id = id;
    };
    access->set_last_checked = [this](std::uint64_t when) {
      std::lock_guard guard(policy_lock_);
      policy_.last_checked = when;
    };
    // The shell and the fixture share the same two objects. A flag set through
    // shell_.state<UpdateRuntime>() is therefore the one that parts() hands to a check or an
    // install.
    shell_.manage(access);
    shell_.manage(runtime_);
    access_ = access;
    qv::testing::open_listening_chrome(shell_);
  }
  // What a check or an install works on, as the setup step hands it in.
  UpdateParts parts() { return UpdateParts{shell_, *access_, *runtime_}; }

  // Publishes a manifest offering `version` whose full artifact is `artifact`, signed as the service signs.
  void publish(const std::string& version, const std::string& artifact, const std::string& artifact_sig = "") {
    crypto::Sha256Digest digest = crypto::sha256(artifact);
    // The signature covers the 32 raw digest bytes, not the hex text the manifest carries. A
    // non-empty artifact_sig goes in unchanged, which lets a test offer a correct digest with a
    // signature from another key.
    std::string sig = artifact_sig.empty()
                          ? key_.sign(std::string_view(reinterpret_cast<const char*>(digest.data()), 32))
                          : artifact_sig;
    // The manifest names the file without its folders; the client finds it under platform and
    // branch. Version 1.0.1 is listed as quorvane-1.0.1 and served at
    // linux-x86_64/preview/quorvane-1.0.1. The text is kept in manifest_ so that a test can alter
    // it and decide whether to sign it again.
    manifest_ = R"({"platforms":{"linux-x86_64":{"branches":{"preview":{"releases":[{"version":")" + version +
                R"(","notes":"Faster tabs","files":[{"path":"quorvane-)" + version + R"(","type":"full","sha256":")" +
                crypto::to_hex(digest) + R"(","sig":")" + sig + R"("}]}]}}}}})";
    server_->put("manifest.json", manifest_);
    // The signature is made over the exact manifest bytes; the line feed is added to the signature
    // text afterwards and is not part of what was signed.
    server_->put("manifest.json.sig", key_.sign(manifest_) + "\n");
    server_->put("linux-x86_64/preview/quorvane-" + version, artifact);
  }

  // Gives the resulting status as compact JSON, or "busy" when run_update_check returns no state
  // because a check is already marked as running.
  std::string check() {
    platform::http::CurlHttpClient client;
    auto state = run_update_check(parts(), client, service_);
    return state ? to_compact_text(write_update_status(state->status)) : "busy";
  }

  // Adds up over the whole test, so the expected numbers count the events of earlier checks and
  // installs too.
  std::size_t update_events() const {
    std::size_t count = 0;
    for (const auto& event : shell_.emitted_events()) count += event.event == "update-changed";
    return count;
  }

  TempFolder folder_;
  testing::SigningKey key_;
  fakes::CertifiedKey ca_;
  std::unique_ptr<UpdateServer> server_;
  update::UpdateService service_;
  platform::sim::SimShell shell_;
  std::shared_ptr<PolicyAccess> access_;
  std::shared_ptr<UpdateRuntime> runtime_ = std::make_shared<UpdateRuntime>();
  std::mutex policy_lock_;
  UpdatePolicy policy_;
  std::string manifest_;
};

TEST_F(UpdateService, UnreachableServiceFailsButMakesTheDeviceId) {
  // Nothing is expected to listen on port 1, so the connection fails at once and no manifest is
  // read. The device id must be stored all the same, while the time of the last check stays unset.
  service_.base_url = "https://127.0.0.1:1/quorvane";
  EXPECT_EQ(
      check(),
      R"({"kind":"failed","problem":"unreachable","detail":"could not read https://127.0.0.1:1/quorvane/manifest.json"})");
  EXPECT_EQ(update_events(), 1u);
  ASSERT_TRUE(policy_.device_id);
  EXPECT_EQ(policy_.device_id->size(), 32u);
  EXPECT_FALSE(policy_.last_checked);
  EXPECT_FALSE(shell_.state<UpdateRuntime>().checking);
}

// Four failing checks in a row on one fixture. Each emits one event, which gives the 4 at the end,
// and none of them records a time for the last check.
TEST_F(UpdateService, ProblemsOfTheManifestAndItsSignature) {
  publish("1.0.1", "artifact");
  const std::string address = server_->base() + "/manifest.json";
  // The manifest itself is still served, yet the check fails, and the detail names the manifest's
  // address rather than the signature's.
  server_->remove("manifest.json.sig");
  EXPECT_EQ(check(), R"({"kind":"failed","problem":"unreachable","detail":"could not read )" + address + R"("})");

  // An error page longer than any signature is still a missing signature.
  server_->put("manifest.json.sig", std::string(20000, 'x'), 404);
  EXPECT_EQ(check(), R"({"kind":"failed","problem":"unreachable","detail":"could not read )" + address + R"("})");

  // The signature fits manifest_, but the served copy has one character changed, turning version
  // 1.0.1 into 2.0.1. Both files arrive, so the problem is "untrusted" and not "unreachable".
  server_->put("manifest.json.sig", key_.sign(manifest_));
  std::string changed = manifest_;
  changed[changed.find("1.0.1")] = '2';
  server_->put("manifest.json", changed);
  EXPECT_EQ(check(), R"({"kind":"failed","problem":"untrusted","detail":"could not read )" + address + R"("})");

  // Signed correctly, so the text passes the signature step and the failure comes from the JSON
  // parser.
  server_->put("manifest.json", "not json");
  server_->put("manifest.json.sig", key_.sign("not json"));
  EXPECT_EQ(check(), R"({"kind":"failed","problem":"unreadable","detail":"expected value at line 1 column 1"})");
  EXPECT_FALSE(policy_.last_checked);
  EXPECT_EQ(update_events(), 4u);
}

TEST_F(UpdateService, GoodManifestOffersTheRelease) {
  publish("1.0.1", "artifact");
  EXPECT_EQ(
      check(),
      R"({"kind":"available","version":"1.0.1","notes":"Faster tabs","released":null,"signed":true,"installable":true,"reboot":false})");
  EXPECT_TRUE(policy_.last_checked);
  // Set by hand to look like a check in progress. The second call must turn back without emitting,
  // so the event count stays at 1.
  shell_.state<UpdateRuntime>().checking = true;
  EXPECT_EQ(check(), "busy");
  EXPECT_EQ(update_events(), 1u);
}

// Adds an executable to replace and callbacks that record a relaunch and an exit instead of
// performing them, so the test process survives a successful install.
class UpdateInstall : public UpdateService {
 protected:
  void SetUp() override {
    UpdateService::SetUp();
    executable_ = folder_ / "app/quorvane";
    write_text(executable_, "running build");
    ::chmod(executable_.c_str(), 0755);
    // Matches the "preview" branch, the one publish() fills.
    policy_.channel = UpdateChannel::Preview;
    policy_.device_id = "0123456789abcdef0123456789abcdef";
  }

  Result<UpdateState> install() {
    platform::http::CurlHttpClient client;
    // A period long enough for a head to arrive however busy the machine is.
    const platform::http::StallLimit stall{1024, std::chrono::seconds(5)};
    // The relaunch callback notes the path before it answers, so relaunched_ is set even when
    // relaunch_failure_ makes it fail. The callbacks write to the fixture, so their effects can be
    // read after install() returns.
    InstallPlaces places{service_,
                         folder_ / "data",
                         executable_,
                         [this](const std::filesystem::path& path) -> Status {
                           relaunched_ = path;
                           if (!relaunch_failure_.empty()) return error(relaunch_failure_);
                           return ok_status();
                         },
                         [this] { exit_requested_ = true; },
                         stall};
    return install_update(parts(), client, places);
  }

  std::filesystem::path executable_;
  std::filesystem::path relaunched_;
  std::string relaunch_failure_;
  bool exit_requested_ = false;
};

TEST_F(UpdateInstall, SwapsTheExecutableRelaunchesAndExits) {
  publish("1.0.1", "the next build");
  auto state = install();
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(read_text(executable_), "the next build");
  EXPECT_EQ(read_text(folder_ / "app/quorvane.old"), "running build");
  // The new file must take over the 0755 mode set in SetUp; without the execute bits it could not
  // be relaunched.
  EXPECT_TRUE(std::filesystem::status(executable_).permissions() ==
              std::filesystem::status(folder_ / "app/quorvane.old").permissions());
  auto record = read_pending_update(read_text(folder_ / "data/updates/pending-update.json"));
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->sha256, crypto::to_hex(crypto::sha256(std::string_view("the next build"))));
  EXPECT_EQ(record->old_path, (folder_ / "app/quorvane.old").string());
  // Staged beside the executable (one rename on its own file system); only the record in the data folder.
  EXPECT_EQ(record->pending_path, (folder_ / "app/quorvane-1.0.1.new").string());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "app/quorvane-1.0.1.new"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "data/updates/quorvane-1.0.1.new"));
  EXPECT_EQ(relaunched_, executable_);
  EXPECT_TRUE(exit_requested_);

  // The swap is done: no second install in this process.
  auto again = install();
  // A successful install keeps its claim on the runtime, unlike a failed one, after which the
  // claim is released.
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "an update is already being installed");
}

// Runs the refusals one after another on the same fixture. Publishing again restores files an
// earlier case replaced or removed. The "nothing newer" case offers 1.0.0-preview.9, the running
// version itself.
TEST_F(UpdateInstall, RefusalsLeaveTheRunningExecutableAlone) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string answer;
  };
  const std::string next_digest = crypto::to_hex(crypto::sha256(std::string_view("the next build")));
  Case cases[] = {
      {"tampered artifact",
       [&] {
         publish("1.0.1", "the next build");
         // Replaces the artifact after the manifest was signed. The manifest stays valid, so the
         // refusal can come only from comparing digests.
         server_->put("linux-x86_64/preview/quorvane-1.0.1", "the next build, changed");
       },
       "artifact digest mismatch: expected " + next_digest + ", got " +
           crypto::to_hex(crypto::sha256(std::string_view("the next build, changed")))},
      {"artifact signed by another key",
       [&] {
         // The digest is right and the manifest is signed with the expected key, so the install
         // gets as far as the artifact's own signature before it refuses.
         crypto::Sha256Digest digest = crypto::sha256(std::string_view("the next build"));
         publish("1.0.1", "the next build",
                 testing::SigningKey().sign(std::string_view(reinterpret_cast<const char*>(digest.data()), 32)));
       },
       "artifact signature refused: the signature does not verify"},
      {"manifest signature missing",
       [&] {
         publish("1.0.1", "the next build");
         server_->remove("manifest.json.sig");
       },
       "update feed failed: Unreachable"},
      {"nothing newer", [&] { publish("1.0.0-preview.9", "same"); }, "no installable update is currently available"},
      {"another install running",
       [&] {
         publish("1.0.1", "the next build");
         shell_.state<UpdateRuntime>().installing = true;
       },
       "an update is already being installed"},
  };
  for (auto& c : cases) {
    // Keeps a claim left by one case from being the reason the next one is refused.
    shell_.state<UpdateRuntime>().installing = false;
    c.arrange();
    auto state = install();
    ASSERT_FALSE(state) << c.name;
    EXPECT_EQ(state.error(), c.answer) << c.name;
    EXPECT_EQ(read_text(executable_), "running build") << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "app/quorvane.old")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "data/updates/pending-update.json")) << c.name;
    EXPECT_FALSE(exit_requested_) << c.name;
  }
}

TEST_F(UpdateInstall, FailedDownloadsEndInTimeAndShowInTheState) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string answer_start;
    std::string status_start;
  };
  Case cases[] = {
      {"trickling artifact",
       [&] {
         publish("1.0.1", "the next build");
         server_->trickle("linux-x86_64/preview/quorvane-1.0.1");
       },
       "the response body did not arrive in time",
       R"({"kind":"failed","problem":"unreachable","detail":"could not download )"},
      {"artifact larger than the manifest declares",
       [&] {
         // The trickle mark would survive the new publish, and this case would then end on the
         // stall limit instead of the size limit.
         server_->stop_trickling();
         publish("1.0.1", "the next build");
         std::string declared = manifest_;
         // The 13 characters replaced are the whole of "type":"full" with its quotes. The declared
         // size becomes 4 while the served body has 14 bytes.
         declared.replace(declared.find(R"("type":"full")"), 13, R"("type":"full","size":4)");
         server_->put("manifest.json", declared);
         // The manifest text has changed, so it needs a new signature; the old one would end the
         // install before the download.
         server_->put("manifest.json.sig", key_.sign(declared));
       },
       "the response body is larger than the limit of 4 bytes",
       R"({"kind":"failed","problem":"unreadable","detail":"could not download )"},
  };
  for (auto& c : cases) {
    c.arrange();
    auto started = std::chrono::steady_clock::now();
    auto state = install();
    ASSERT_FALSE(state) << c.name;
    // Far below the trickle's minutes: the stall limit ended the download.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(2)) << c.name;
    EXPECT_TRUE(state.error().starts_with(c.answer_start)) << c.name << ": " << state.error();
    // The failure must also reach the shared state: a body that stalls shows as "unreachable", one
    // over the limit as "unreadable".
    EXPECT_TRUE(to_compact_text(write_update_status(current_update_state(parts()).status)).starts_with(c.status_start))
        << c.name;
    EXPECT_EQ(read_text(executable_), "running build") << c.name;
    std::vector<std::string> left;
    // Listing the folder, rather than asking for one name, catches a partial download left under
    // whatever name.
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "app"))
      left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"quorvane"}) << c.name;
  }
  EXPECT_EQ(update_events(), 2u);
  // Nothing stays claimed: the next attempt runs.
  publish("1.0.2", "a later build");
  EXPECT_TRUE(install());
}

TEST_F(UpdateInstall, FailedSwapLeavesNoStagedFileOrRecord) {
  publish("1.0.1", "the next build");
  // A folder where the previous executable would go: the swap cannot give it that name.
  write_text(folder_ / "app/quorvane.old/keep", "mine");
  // The download and its checks succeed here, so a staged file exists by the time the swap fails
  // and has to be cleaned up.
  auto state = install();
  ASSERT_FALSE(state);
  EXPECT_EQ(read_text(executable_), "running build");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "app/quorvane-1.0.1.new"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "data/updates/pending-update.json"));
  EXPECT_EQ(read_text(folder_ / "app/quorvane.old/keep"), "mine");
  EXPECT_FALSE(exit_requested_);
}

TEST_F(UpdateInstall, FailedRelaunchPutsTheOldExecutableBack) {
  publish("1.0.1", "the next build");
  relaunch_failure_ = "No such file or directory";
  auto state = install();
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "could not relaunch Quorvane: No such file or directory");
  // By the time the relaunch fails the swap has taken place. The old build must be moved back to
  // its own name, which is why quorvane.old is gone as well.
  EXPECT_EQ(read_text(executable_), "running build");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "app/quorvane.old"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "data/updates/pending-update.json"));
  EXPECT_FALSE(exit_requested_);
  // Not swapped, so a later install may try again.
  relaunch_failure_.clear();
  EXPECT_TRUE(install());
}

}  // namespace
}  // namespace qv::update
