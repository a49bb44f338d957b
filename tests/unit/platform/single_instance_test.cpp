#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "support/temp_folder.h"

namespace qv::platform {
namespace {

TEST(SingleInstance, ASecondClaimHandsItsArgumentsUnchangedToTheFirst) {
  qv::testing::TempFolder folder;
  SingleInstance first(folder / "instance", "instance");
  ASSERT_EQ(first.claim(HandOver{{"/usr/bin/quorvane"}, "/"}), SingleInstance::Outcome::Primary);
  std::mutex lock;
  std::condition_variable arrived;
  std::optional<HandOver> received;
  first.serve([&](HandOver hand_over) {
    std::lock_guard guard(lock);
    received = std::move(hand_over);
    arrived.notify_all();
  });

  HandOver second_start{{"/usr/bin/quorvane", "quorvane://auth/callback?code=a b&state=\"x\"\t\u00e9"}, "/home/u"};
  SingleInstance second(folder / "instance", "instance");
  EXPECT_EQ(second.claim(second_start), SingleInstance::Outcome::HandedOver);
  std::unique_lock guard(lock);
  ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(5), [&] { return received.has_value(); }));
  EXPECT_EQ(received->arguments, second_start.arguments);
  EXPECT_EQ(received->working_folder, "/home/u");
}

TEST(SingleInstance, AStaleSocketIsReplacedByTheLockHolder) {
  qv::testing::TempFolder folder;
  {
    SingleInstance gone(folder / "instance", "instance");
    ASSERT_EQ(gone.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Primary);
  }
  // A socket file nobody listens on, as a killed instance leaves it.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = (folder / "instance/instance.sock").string();
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  SingleInstance next(folder / "instance", "instance");
  EXPECT_EQ(next.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Primary);
}

TEST(SingleInstance, AnUnreachableHolderLeavesAnOrdinaryStart) {
  qv::testing::TempFolder folder;
  SingleInstance holder(folder / "instance", "instance");
  ASSERT_EQ(holder.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Primary);
  std::filesystem::remove(holder.socket_path());  // holds the lock, serves nothing
  SingleInstance next(folder / "instance", "instance");
  EXPECT_EQ(next.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Ordinary);
}

TEST(SingleInstance, HandOverMessagesRoundTripAndRefuseJunk) {
  HandOver hand_over{{"/p", "", "x\ny"}, "/w"};
  auto line = encode_hand_over(hand_over);
  auto back = decode_hand_over(line.substr(0, line.size() - 1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->arguments, hand_over.arguments);
  for (const char* junk : {"", "[]", "{\"arguments\":[1]}", "{\"arguments\":\"a\"}", "{"}) {
    EXPECT_FALSE(decode_hand_over(junk)) << junk;
  }
}

}  // namespace
}  // namespace qv::platform
