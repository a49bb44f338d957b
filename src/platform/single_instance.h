// One instance per user: the running instance holds a lock file and serves a Unix socket beside it in
// $XDG_RUNTIME_DIR; a second start hands its arguments and working folder over and ends.
#pragma once

#include <atomic>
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
    Ordinary,    // the running instance could not be reached: start without serving hand-overs
  };

  // `folder` is the per-user folder that holds the lock file and the socket (created 0700).
  SingleInstance(std::filesystem::path folder, std::string name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Outcome claim(const HandOver& own);

  // Primary only: serves hand-overs on a thread of its own; `receive` is called there, once per
  // second start whose peer runs as our user.
  void serve(std::function<void(HandOver)> receive);

  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  bool send(const HandOver& own);

  std::filesystem::path folder_;
  std::filesystem::path lock_path_;
  std::filesystem::path socket_path_;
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
