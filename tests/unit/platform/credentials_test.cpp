#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/credentials/credential_store.h"
#include "platform/credentials/memory_credential_store.h"
#include "platform/credentials/secret_service_credential_store.h"
#include "util/crypto/random.h"
#include "util/crypto/sha256.h"

namespace qv::platform {
namespace {

bool is_sentence(const std::string& text) {
  return text.size() > 2 && text.front() >= 'A' && text.front() <= 'Z' && text.back() == '.';
}

// A JSON text like the sign-in's entries, with characters outside ASCII.
const std::string kSessionText =
    R"({"access_token":"eyJhbGciOi.x.y","refresh_token":"r-1","expires_at":1700000000,"user":{"name":"Zoë Ångström 🙂"}})";

// Set, read, replace, remove and miss one store, telling every outcome apart. Used for both stores.
void exercise_entry_lifecycle(CredentialStore& store, const std::string& service) {
  const std::string other_user = "supabase-session";
  const std::string user = "pending-pkce";

  EXPECT_TRUE(store.get(service, user).is_missing());
  EXPECT_TRUE(store.remove(service, user).is_missing());

  ASSERT_TRUE(store.set(service, user, "first").ok());
  ASSERT_TRUE(store.set(service, other_user, kSessionText).ok());
  auto read = store.get(service, user);
  ASSERT_TRUE(read.is_found()) << read.failure;
  EXPECT_EQ(read.secret, "first");

  // Writing again replaces the entry whole; there is never a second one.
  ASSERT_TRUE(store.set(service, user, "second").ok());
  EXPECT_EQ(store.get(service, user).secret, "second");

  // The other user's entry is its own, read back character for character.
  EXPECT_EQ(store.get(service, other_user).secret, kSessionText);
  // Same user under another service is another entry.
  EXPECT_TRUE(store.get(service + ".other", user).is_missing());

  EXPECT_TRUE(store.remove(service, user).is_removed());
  EXPECT_TRUE(store.get(service, user).is_missing());
  EXPECT_TRUE(store.remove(service, user).is_missing());
  EXPECT_EQ(store.get(service, other_user).secret, kSessionText);

  EXPECT_TRUE(store.remove(service, other_user).is_removed());
}

// --- The in-memory double ---

TEST(MemoryCredentialStore, SetGetOverwriteRemoveAndMissingAreToldApart) {
  MemoryCredentialStore store;
  exercise_entry_lifecycle(store, std::string(kMirravelIdCredentialService));
  EXPECT_EQ(store.entry_count(), 0u);
}

TEST(MemoryCredentialStore, FailingStoreFailsEveryCallAndKeepsItsEntries) {
  MemoryCredentialStore store;
  ASSERT_TRUE(store.set("svc", "user", "kept").ok());
  store.fail_with("The test store is switched off.");

  auto read = store.get("svc", "user");
  EXPECT_TRUE(read.is_failed());
  EXPECT_EQ(read.failure, "The test store is switched off.");
  EXPECT_TRUE(store.get("svc", "absent").is_failed());  // never "missing" while failing
  auto written = store.set("svc", "user", "new");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "The test store is switched off.");
  EXPECT_TRUE(store.remove("svc", "user").is_failed());
  EXPECT_TRUE(store.remove("svc", "absent").is_failed());
  EXPECT_EQ(store.peek("svc", "user"), "kept");

  store.fail_with(std::nullopt);
  EXPECT_EQ(store.get("svc", "user").secret, "kept");
}

TEST(MemoryCredentialStore, EmptyNamesAreRefusedWithASentence) {
  MemoryCredentialStore store;
  for (auto [service, user] : {std::pair{"", "u"}, std::pair{"s", ""}}) {
    auto read = store.get(service, user);
    EXPECT_TRUE(read.is_failed());
    EXPECT_TRUE(is_sentence(read.failure)) << read.failure;
    EXPECT_FALSE(store.set(service, user, "x").ok());
    EXPECT_TRUE(store.remove(service, user).is_failed());
  }
  EXPECT_EQ(store.entry_count(), 0u);
}

TEST(CredentialStoreDeathTest, CallOnTheMainThreadEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MemoryCredentialStore store;
  EXPECT_DEATH(
      {
        set_main_thread_probe([] { return true; });
        store.get("svc", "user");
      },
      "credential store was called on the main thread");
  // Off the main thread the probe lets calls through.
  set_main_thread_probe([] { return false; });
  EXPECT_TRUE(store.get("svc", "user").is_missing());
  set_main_thread_probe(nullptr);
}

// --- The Secret Service store without a Secret Service ---

// Checks that get, set and remove each fail with a sentence that contains `fragment`, and never answer
// missing. Answers what went wrong, or nothing.
std::string describe_unexpected_outcomes(CredentialStore& store, const std::string& fragment) {
  std::string problems;
  auto check = [&](const char* call, bool failed, const std::string& sentence) {
    if (!failed) problems += std::string(call) + " did not fail; ";
    else if (!is_sentence(sentence)) problems += std::string(call) + " failed without a sentence: " + sentence + "; ";
    else if (sentence.find(fragment) == std::string::npos) problems += std::string(call) + ": " + sentence + "; ";
  };
  const std::string service(kMirravelIdCredentialService);
  auto read = store.get(service, std::string(kPendingPkceUser));
  check("get", read.is_failed(), read.failure);
  auto written = store.set(service, std::string(kPendingPkceUser), "{}");
  check("set", !written.ok(), written.ok() ? "" : written.error());
  auto removed = store.remove(service, std::string(kSupabaseSessionUser));
  check("remove", removed.is_failed(), removed.failure);
  return problems;
}

// GLib connects to the session bus once per process, with the address it finds at that moment. These
// tests therefore run the store in a fresh process (the "threadsafe" death-test style re-executes
// the test binary) with DBUS_SESSION_BUS_ADDRESS set for it, and expect that process to exit 0.
[[noreturn]] void run_store_and_exit(const std::string& bus_address, const std::string& fragment) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_address.c_str(), 1);
  ::unsetenv("DISPLAY");  // no autolaunch of a bus of GLib's own
  SecretServiceCredentialStore store;
  std::string problems = describe_unexpected_outcomes(store, fragment);
  std::fprintf(stderr, "%s\n", problems.empty() ? "every call failed with its sentence" : problems.c_str());
  std::fflush(stderr);
  std::_Exit(problems.empty() ? 0 : 1);
}

TEST(SecretServiceCredentialStoreDeathTest, NoSessionBusFailsEveryCallWithASentence) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_store_and_exit("unix:path=/nonexistent/quorvane-test/bus",
                                 "The Secret Service could not be reached ("),
              ::testing::ExitedWithCode(0), "every call failed with its sentence");
}

// A D-Bus session bus of the test's own that starts nothing on demand, so no Secret Service is on it.
// The daemon is told to end with the process that started it, so a crashed test leaves nothing.
class PrivateBusWithoutSecretService {
 public:
  PrivateBusWithoutSecretService() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-bus-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    std::ofstream(folder_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << (folder_ / "bus").string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
           "</policy></busconfig>\n";
    std::string daemon;
    for (const char* candidate : {"/usr/bin/dbus-daemon", "/bin/dbus-daemon"}) {
      if (::access(candidate, X_OK) == 0) {
        daemon = candidate;
        break;
      }
    }
    if (daemon.empty()) return;
    std::string config = "--config-file=" + (folder_ / "bus.conf").string();
    std::vector<char*> argv = {daemon.data(),
                               config.data(),
                               const_cast<char*>("--nofork"),
                               const_cast<char*>("--nopidfile"),
                               const_cast<char*>("--print-address=3"),
                               nullptr};
    int address_pipe[2];
    if (::pipe2(address_pipe, O_CLOEXEC) != 0) return;
    pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      int devnull = ::open("/dev/null", O_RDWR);
      ::dup2(devnull, STDIN_FILENO);
      ::dup2(devnull, STDOUT_FILENO);
      ::dup2(devnull, STDERR_FILENO);
      ::dup2(address_pipe[1], 3);
      ::close_range(4, ~0U, 0);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(address_pipe[1]);
    char buffer[512];
    ssize_t got = pid_ > 0 ? ::read(address_pipe[0], buffer, sizeof(buffer)) : -1;
    ::close(address_pipe[0]);
    if (got > 0) {
      address_.assign(buffer, static_cast<std::size_t>(got));
      while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
    }
  }
  ~PrivateBusWithoutSecretService() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  const std::string& address() const { return address_; }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  std::string address_;
};

TEST(SecretServiceCredentialStoreDeathTest, BusWithoutSecretServiceFailsEveryCallWithASentence) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The re-executed child runs this body again: it uses the parent's bus, named in its environment.
  std::optional<PrivateBusWithoutSecretService> bus;
  std::string address;
  if (const char* inherited = std::getenv("QV_TEST_BUS_WITHOUT_SECRET_SERVICE")) {
    address = inherited;
  } else {
    bus.emplace();
    address = bus->address();
    if (address.empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    ::setenv("QV_TEST_BUS_WITHOUT_SECRET_SERVICE", address.c_str(), 1);
  }
  EXPECT_EXIT(run_store_and_exit(address, "The Secret Service"), ::testing::ExitedWithCode(0),
              "every call failed with its sentence");
  ::unsetenv("QV_TEST_BUS_WITHOUT_SECRET_SERVICE");
}

// --- The Secret Service store against a real Secret Service ---

// A Secret Service is required under scripts/with_secret_service (QV_SECRET_SERVICE=private); else the
// tests run when the session bus has one and are skipped when it has none.
class RealSecretService : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* marker = std::getenv("QV_SECRET_SERVICE");
    private_keyring_ = marker != nullptr && std::string(marker) == "private";
    auto suffix = crypto::random_bytes(6);
    ASSERT_TRUE(suffix.has_value());
    // Never the real service name on someone's own keyring: a name of this test run's own.
    service_ = "com.brimcastle.quorvane.test-" + crypto::to_hex(*suffix);
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
      if (private_keyring_) FAIL() << "QV_SECRET_SERVICE=private but no DBUS_SESSION_BUS_ADDRESS";
      GTEST_SKIP() << "no D-Bus session bus; run under scripts/with_secret_service";
    }
    store_ = std::make_unique<SecretServiceCredentialStore>();
    auto probe = store_->get(service_, "probe");
    if (probe.is_failed()) {
      if (private_keyring_) FAIL() << "the private Secret Service is not reachable: " << probe.failure;
      GTEST_SKIP() << "no Secret Service on the session bus: " << probe.failure;
    }
  }
  void TearDown() override {
    if (!store_) return;
    for (const char* user : {"pending-pkce", "supabase-session", "probe"}) store_->remove(service_, user);
  }

  bool private_keyring_ = false;
  std::string service_;
  std::unique_ptr<SecretServiceCredentialStore> store_;
};

TEST_F(RealSecretService, SetGetOverwriteRemoveAndMissingAreToldApart) { exercise_entry_lifecycle(*store_, service_); }

TEST_F(RealSecretService, LargeAndBinarySafeTextsRoundTrip) {
  std::string large(16384, 'x');
  for (std::size_t i = 0; i < large.size(); i += 97) large[i] = static_cast<char>('a' + i % 26);
  for (const std::string& text : {large, std::string("line one\nline two\ttab"), std::string("")}) {
    ASSERT_TRUE(store_->set(service_, "supabase-session", text).ok());
    auto read = store_->get(service_, "supabase-session");
    ASSERT_TRUE(read.is_found()) << read.failure;
    EXPECT_EQ(read.secret, text);
  }
}

TEST_F(RealSecretService, TheSignInEntriesWorkUnderTheirRealNames) {
  if (!private_keyring_) GTEST_SKIP() << "the real entry names are only written to a private keyring";
  const std::string service(kMirravelIdCredentialService);
  for (std::string_view user : {kPendingPkceUser, kSupabaseSessionUser}) {
    ASSERT_TRUE(store_->set(service, std::string(user), kSessionText).ok());
    EXPECT_EQ(store_->get(service, std::string(user)).secret, kSessionText);
    EXPECT_TRUE(store_->remove(service, std::string(user)).is_removed());
    EXPECT_TRUE(store_->get(service, std::string(user)).is_missing());
  }
}

}  // namespace
}  // namespace qv::platform
