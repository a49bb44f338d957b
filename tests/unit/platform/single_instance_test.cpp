/*
 * Checks how several starts of one program settle which of them runs: the holder of the lock in a
 * shared folder is Primary, and a later claim passes its HandOver over a Unix socket or ends as
 * Unanswered. Instances given the same folder and name compete inside one process as separate
 * starts would. A holder first claims and then serves; tests that leave out serve() imitate a
 * stuck one. Results of the serve callback are shared between threads, so they sit behind a mutex
 * or in an atomic. Raw sockets stand in for peers that do not follow the protocol.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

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
  // The callback is not run on the test's thread, so it stores the message under the lock and
  // wakes the waiter. It captures locals by reference, which is why they are declared before it is
  // installed.
  first.serve([&](HandOver hand_over) {
    std::lock_guard guard(lock);
    received = std::move(hand_over);
    arrived.notify_all();
  });

  // The address carries a space, quotes, a tab and a non-ASCII letter: characters that a message
  // split at blanks or written without escaping would alter.
  HandOver second_start{{"/usr/bin/quorvane", "quorvane://auth/callback?code=a b&state=\"x\"\t\u00e9"}, "/home/u"};
  SingleInstance second(folder / "instance", "instance");
  EXPECT_EQ(second.claim(second_start), SingleInstance::Outcome::HandedOver);
  std::unique_lock guard(lock);
  // The predicate is tested before sleeping, so a message that arrived before this line is not
  // missed. The 30 seconds are just a limit for failure; normally the wait ends at once.
  ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(30), [&] { return received.has_value(); }));
  EXPECT_EQ(received->arguments, second_start.arguments);
  EXPECT_EQ(received->working_folder, "/home/u");
}

TEST(SingleInstance, AStaleSocketIsReplacedByTheLockHolder) {
  qv::testing::TempFolder folder;
  {
    // Creates the instance folder that bind() needs below and gives the lock back at the end of
    // the scope. It must also leave no socket file behind, since bind() fails on a path that
    // exists.
    SingleInstance gone(folder / "instance", "instance");
    ASSERT_EQ(gone.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Primary);
  }
  // A socket file nobody listens on, as a killed instance leaves it.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = (folder / "instance/instance.sock").string();
  std::strcpy(address.sun_path, path.c_str());
  // bind() creates the file and, without listen(), a connection to it is refused. Closing the
  // descriptor does not remove the file, so `next` finds a socket that is dead while the lock is
  // free.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  SingleInstance next(folder / "instance", "instance");
  EXPECT_EQ(next.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Primary);
}

TEST(SingleInstance, AnUnansweringHolderEndsTheStartInsteadOfAllowingASecondInstance) {
  qv::testing::TempFolder folder;
  SingleInstance holder(folder / "instance", "instance");
  ASSERT_EQ(holder.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Primary);
  // With the socket gone `next` cannot connect, but the lock is still taken. The two signs
  // disagree, and the lock decides: the claim must not become Primary.
  std::filesystem::remove(holder.socket_path());  // holds the lock, serves nothing
  // The third argument limits how long a claim waits for an answer; 300 ms keeps the test short.
  SingleInstance next(folder / "instance", "instance", std::chrono::milliseconds(300));
  EXPECT_EQ(next.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Unanswered);
}

TEST(SingleInstance, AHolderWhoseQueueIsFullStillLetsTheStartEndInTime) {
  qv::testing::TempFolder folder;
  SingleInstance holder(folder / "instance", "instance");
  ASSERT_EQ(holder.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Primary);
  // The holder accepts nothing (it is stuck); peers fill its queue of pending connections.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, holder.socket_path().c_str());
  std::vector<int> waiting;
  for (;;) {
    // Non-blocking, so that connect() fails once the queue is full instead of waiting for room;
    // that failure is what ends the loop.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      break;
    }
    // The descriptors stay open until the end of the test. Closing them early would give up the
    // pending connections that keep the holder's queue occupied.
    waiting.push_back(fd);
  }
  SingleInstance next(folder / "instance", "instance", std::chrono::milliseconds(300));
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(next.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Unanswered);
  // A start stuck on the full queue would never end; one that keeps its wait ends after 300 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  for (int fd : waiting) ::close(fd);
}

// A raw peer of the holder's socket that sends one byte now and then and never a line end.
class TricklingPeer {
 public:
  // Whether the connection succeeded is stored for the test to check, since ASSERT cannot be used
  // in a constructor. The thread starts last, when the descriptor it uses is set.
  explicit TricklingPeer(const std::filesystem::path& socket_path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    thread_ = std::thread([this] {
      // The byte looks like the beginning of a JSON message, so the holder has to go on reading.
      // MSG_NOSIGNAL keeps a send after the hang-up from ending the test with SIGPIPE, and the
      // failed result is ignored so that the loop runs until it is stopped.
      while (!stop_) {
        (void)!::send(fd_, "{", 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  // The order matters: set the flag, wait for the sender, then close. Closing first could let the
  // thread write to a descriptor number that has since been reused.
  ~TricklingPeer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  bool connected() const { return connected_; }
  // Whether the holder hung up on this peer before `wait` passed.
  bool dropped_within(std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    char byte;
    while (std::chrono::steady_clock::now() < deadline) {
      // recv() returns 0 once the other side has closed. While the connection is open and silent
      // it returns -1 at once because of MSG_DONTWAIT, and the loop polls again 20 ms later.
      if (::recv(fd_, &byte, 1, MSG_DONTWAIT) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  // Written by the destructor's thread and read by the sender, hence atomic.
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// The second start's wait (5 s) is long enough for an answer however busy the machine is, and far
// shorter than the deadline the tricklers are given (15 s): a holder that read its peers one at a
// time would leave the second start unanswered.
TEST(SingleInstance, TricklingPeersNeitherHoldUpASecondStartNorStayForever) {
  constexpr std::chrono::milliseconds kSecondStartWait{5000};
  constexpr std::chrono::milliseconds kPeerDeadline{15000};
  qv::testing::TempFolder folder;
  SingleInstance holder(folder / "instance", "instance", SingleInstance::kAnswerWait, kPeerDeadline);
  ASSERT_EQ(holder.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Primary);
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<HandOver> received;
  holder.serve([&](HandOver hand_over) {
    std::lock_guard guard(lock);
    received.push_back(std::move(hand_over));
    arrived.notify_all();
  });

  // Held by pointer because a peer cannot be moved: it has an atomic member, and its thread has
  // captured `this`.
  std::vector<std::unique_ptr<TricklingPeer>> tricklers;
  for (int i = 0; i < 3; ++i) {
    tricklers.push_back(std::make_unique<TricklingPeer>(holder.socket_path()));
    ASSERT_TRUE(tricklers.back()->connected());
  }
  // Gives the holder time to take on the three peers, so that they are ahead of the second start.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  // The second start is answered at once, and only ever ends as handed over.
  SingleInstance second(folder / "instance", "instance", kSecondStartWait);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(second.claim(HandOver{{"q", "quorvane://auth/callback"}, "/"}), SingleInstance::Outcome::HandedOver);
  EXPECT_LT(std::chrono::steady_clock::now() - started, kSecondStartWait);
  {
    std::unique_lock guard(lock);
    ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(30), [&] { return !received.empty(); }));
    EXPECT_EQ(received.front().arguments, (std::vector<std::string>{"q", "quorvane://auth/callback"}));
  }
  // A peer that keeps sending but never finishes its hand-over is hung up on at its deadline.
  for (auto& trickler : tricklers) EXPECT_TRUE(trickler->dropped_within(kPeerDeadline + std::chrono::seconds(45)));
}

TEST(SingleInstance, APeerSendingMoreThanTheCapIsHungUpOn) {
  qv::testing::TempFolder folder;
  SingleInstance holder(folder / "instance", "instance");
  ASSERT_EQ(holder.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Primary);
  std::atomic<int> received = 0;
  holder.serve([&](HandOver) { ++received; });
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, holder.socket_path().c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string block(64 * 1024, 'a');
  bool hung_up = false;
  // At most 64 blocks of 64 KiB, 4 MiB in all, are offered without a line end. The loop stops at
  // the first send that fails, which MSG_NOSIGNAL turns into a return value; if the holder took
  // everything, hung_up would stay false.
  for (int i = 0; i < 64 && !hung_up; ++i) hung_up = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL) < 0;
  EXPECT_TRUE(hung_up);
  ::close(fd);
  EXPECT_EQ(received, 0);
}

TEST(SingleInstance, HandOverMessagesRoundTripAndRefuseJunk) {
  // An empty argument must survive as an argument of its own, and the line break inside the third
  // must not be taken for the end of the message.
  HandOver hand_over{{"/p", "", "x\ny"}, "/w"};
  auto line = encode_hand_over(hand_over);
  // The encoded form ends with a terminator of one character, and decoding expects the line
  // without it.
  auto back = decode_hand_over(line.substr(0, line.size() - 1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->arguments, hand_over.arguments);
  // Besides broken JSON this covers valid JSON of the wrong shape: an array at the top, a number
  // among the arguments, and a string in place of the list.
  for (const char* junk : {"", "[]", "{\"arguments\":[1]}", "{\"arguments\":\"a\"}", "{"}) {
    EXPECT_FALSE(decode_hand_over(junk)) << junk;
  }
}

TEST(SingleInstance, AReplacingStartWaitsForTheHolderToEndAndThenTakesOver) {
  qv::testing::TempFolder folder;
  // Held by pointer so that the thread below can end it at a chosen moment.
  auto holder = std::make_unique<SingleInstance>(folder / "instance", "instance");
  ASSERT_EQ(holder->claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Primary);
  SingleInstance replacement(folder / "instance", "instance");
  // While the lock is held the wait runs out after 200 ms and says false; the same object can wait
  // again afterwards.
  EXPECT_FALSE(replacement.await_release(std::chrono::milliseconds(200)));
  std::thread ending([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    holder.reset();
  });
  EXPECT_TRUE(replacement.await_release(std::chrono::seconds(30)));
  // The lock may be free slightly before the holder's destructor has returned, so the test waits
  // for the thread before claiming.
  ending.join();
  EXPECT_EQ(replacement.claim(HandOver{{"q"}, "/"}), SingleInstance::Outcome::Primary);
}

}  // namespace
}  // namespace qv::platform
