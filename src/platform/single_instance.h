// One instance per user: the running instance holds a lock file and serves a Unix socket beside it in
// $XDG_RUNTIME_DIR; a second start hands its arguments and working folder over and ends.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qv::platform {

struct HandOver {
  std::vector<std::string> arguments;  // the program path first, as the new process got them
  std::string working_folder;
};

class SingleInstance {
 public:
  enum class Outcome {
    Primary,     // this process is the instance: it holds the lock and serves the socket
    HandedOver,  // another instance took the arguments: end with status 0 before touching anything
    Unanswered,  // another process holds the lock but took no hand-over in time: end, never start
    Ordinary,    // no lock could be taken here at all (an unsafe folder): start without serving
  };

  // How long a second start keeps trying to hand over to the lock holder, which may still be
  // starting, before it gives up.
  static constexpr std::chrono::milliseconds kAnswerWait{10000};
  // How long the holder gives one peer to send its whole hand-over.
  static constexpr std::chrono::milliseconds kHandOverDeadline{3000};

  // `folder` is the per-user folder that holds the lock file and the socket (created 0700).
  SingleInstance(std::filesystem::path folder, std::string name, std::chrono::milliseconds answer_wait = kAnswerWait,
                 std::chrono::milliseconds hand_over_deadline = kHandOverDeadline);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Outcome claim(const HandOver& own);

  // Waits, up to `limit`, until no process holds the lock (an instance that is ending); answers
  // whether it was free in time. A start that replaces a running instance calls it before `claim`.
  bool await_release(std::chrono::milliseconds limit);

  // Primary only: serves hand-overs on a thread of its own; `receive` is called there, once per
  // second start whose peer runs as our user. Peers are read side by side, each within the
  // hand-over deadline and size cap, so a slow or silent peer never holds up the next start.
  void serve(std::function<void(HandOver)> receive);

  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  bool send(const HandOver& own, std::chrono::steady_clock::time_point deadline);
  void serve_peers(const std::function<void(HandOver)>& receive);

  std::filesystem::path folder_;
  std::filesystem::path lock_path_;
  std::filesystem::path socket_path_;
  std::chrono::milliseconds answer_wait_;
  std::chrono::milliseconds hand_over_deadline_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_fd_[2] = {-1, -1};
  std::thread server_;
};

// The folder the program uses for it: $XDG_RUNTIME_DIR/<application id>, or one under /tmp named for
// the user when no runtime folder is set.
std::filesystem::path single_instance_folder(const std::string& application_id);

// The hand-over message: one JSON line.
std::string encode_hand_over(const HandOver& hand_over);
std::optional<HandOver> decode_hand_over(const std::string& line);

}  // namespace qv::platform
