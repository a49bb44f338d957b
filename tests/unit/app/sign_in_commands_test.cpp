// The sign-in commands through the dispatcher, with the real tab machinery: begin_login opens the
// login page as the calling window's new active tab, or answers the tab opening's failure and keeps no
// pending sign-in.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "browser/tabs_fixture.h"
#include "mirravel_id/pending_login.h"
#include "mirravel_id/sign_in_services.h"
#include "platform/credentials/memory_credential_store.h"
#include "support/command_calls.h"

namespace qv::app {
namespace {

class SignInCommands : public browser::testing::TabsTest {
 protected:
  void SetUp() override {
    TabsTest::SetUp();
    auto services = std::make_shared<mirravel_id::SignInServices>();
    services->credentials = store_;
    services->settings.identity_address = "https://id.example";
    shell.manage(services);
  }
  // Calls `name` from the chrome of `window` and waits for its answer: ok and value, or the error text.
  std::pair<bool, Json> call(const std::string& name, const std::string& window = "main") {
    std::optional<std::pair<bool, Json>> answer;
    handle_command_call(shell, qv::testing::placed_parts(shell),
                        platform::CommandRequest{name, Json::object(), false, window}, [&](bool ok, Json value) {
                          answer = {ok, std::move(value)};
                        });
    shell.settle();
    EXPECT_TRUE(answer.has_value()) << name;
    return answer.value_or(std::pair<bool, Json>{false, nullptr});
  }
  std::optional<std::string> pending() {
    return store_->peek(platform::kMirravelIdCredentialService, platform::kPendingPkceUser);
  }

  std::shared_ptr<platform::MemoryCredentialStore> store_ = std::make_shared<platform::MemoryCredentialStore>();
};

TEST_F(SignInCommands, BeginLoginOpensTheLoginPageAsTheActiveTab) {
  auto [ok, value] = call("begin_login");
  ASSERT_TRUE(ok) << value;
  EXPECT_TRUE(value.is_null());
  auto tabs = strip();
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(active_tab(), tabs[0].id);
  auto stored = mirravel_id::read_pending_login(pending().value_or(""));
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(tabs[0].url.rfind("https://id.example/auth/connect/login?client_id=com.brimcastle.quorvane&", 0), 0u);
  EXPECT_NE(tabs[0].url.find("&state=" + stored->state + "&"), std::string::npos);

  EXPECT_TRUE(call("cancel_login").first);
  EXPECT_FALSE(pending().has_value());
  EXPECT_EQ(strip().size(), 1u);  // the login tab stays
}

TEST_F(SignInCommands, AWindowThatIsGoneKeepsNoPendingSignIn) {
  auto [ok, value] = call("begin_login", "window-9");
  EXPECT_FALSE(ok);
  EXPECT_EQ(value, "Could not open Mirravel ID in a Quorvane tab: window unavailable");
  EXPECT_FALSE(pending().has_value());
}

TEST_F(SignInCommands, StatusAndSignOutWithNothingStored) {
  EXPECT_EQ(call("account_status").second,
            Json::parse(R"({"signedIn":false,"userId":null,"email":null,"expiresAt":null,"profile":null})"));
  EXPECT_EQ(call("sign_out"), (std::pair<bool, Json>{true, nullptr}));
}

}  // namespace
}  // namespace qv::app
