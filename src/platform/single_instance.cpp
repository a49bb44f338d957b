#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "util/environment.h"
#include "util/json.h"

namespace qv::platform {
namespace {

constexpr std::size_t kMaxHandOverBytes = 1 << 20;

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  return true;
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to a line end; gives up on a peer that sends too much or stalls.
std::optional<std::string> read_line(int fd, int timeout_ms) {
  std::string line;
  char buffer[4096];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, timeout_ms) <= 0) return std::nullopt;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    line.append(buffer, static_cast<std::size_t>(n));
    if (auto end = line.find('\n'); end != std::string::npos) return line.substr(0, end);
    if (line.size() > kMaxHandOverBytes) return std::nullopt;
  }
}

bool peer_is_our_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
}

}  // namespace

std::string encode_hand_over(const HandOver& hand_over) {
  Json message = {{"arguments", hand_over.arguments}, {"working_folder", hand_over.working_folder}};
  // Arguments travel unchanged; text that is not UTF-8 is sent as its bytes' replacement.
  return to_compact_text(message) + "\n";
}

std::optional<HandOver> decode_hand_over(const std::string& line) {
  auto parsed = parse_json_strict(line);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& message = *parsed;
  if (!message.contains("arguments") || !message["arguments"].is_array()) return std::nullopt;
  HandOver hand_over;
  for (const auto& argument : message["arguments"]) {
    if (!argument.is_string()) return std::nullopt;
    hand_over.arguments.push_back(argument.get<std::string>());
  }
  if (message.contains("working_folder") && message["working_folder"].is_string()) {
    hand_over.working_folder = message["working_folder"].get<std::string>();
  }
  return hand_over;
}

std::filesystem::path single_instance_folder(const std::string& application_id) {
  if (auto runtime = env_var("XDG_RUNTIME_DIR"); runtime && runtime->front() == '/') {
    return std::filesystem::path(*runtime) / application_id;
  }
  return std::filesystem::path("/tmp") / (application_id + "-" + std::to_string(::getuid()));
}

SingleInstance::SingleInstance(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder)), lock_path_(folder_ / (name + ".lock")), socket_path_(folder_ / (name + ".sock")) {}

SingleInstance::~SingleInstance() {
  if (server_.joinable()) {
    char byte = 0;
    (void)!::write(wake_fd_[1], &byte, 1);
    server_.join();
  }
  for (int fd : {listen_fd_, wake_fd_[0], wake_fd_[1]}) {
    if (fd >= 0) ::close(fd);
  }
  if (listen_fd_ >= 0) ::unlink(socket_path_.c_str());
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool SingleInstance::send(const HandOver& own) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address;
  bool handed = fill_address(socket_path_, address) &&
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && peer_is_our_user(fd) &&
                write_all(fd, encode_hand_over(own)) && read_line(fd, 5000) == std::optional<std::string>("ok");
  ::close(fd);
  return handed;
}

SingleInstance::Outcome SingleInstance::claim(const HandOver& own) {
  ::mkdir(folder_.c_str(), 0700);
  struct stat info {};
  // The folder must be ours and private, or another user could stand in for the instance.
  if (::lstat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 0077) != 0) {
    return Outcome::Ordinary;
  }
  lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) return Outcome::Ordinary;
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    // Another process holds the lock; it may still be binding its socket, so try for a moment.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
      if (send(own)) return Outcome::HandedOver;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return Outcome::Ordinary;
  }
  // We hold the lock: any socket file left is stale (its owner died), so replace it.
  ::unlink(socket_path_.c_str());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address;
  if (listen_fd_ < 0 || !fill_address(socket_path_, address) ||
      ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listen_fd_, 8) != 0) {
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    return Outcome::Ordinary;
  }
  ::chmod(socket_path_.c_str(), 0600);
  return Outcome::Primary;
}

void SingleInstance::serve(std::function<void(HandOver)> receive) {
  if (listen_fd_ < 0 || server_.joinable()) return;
  if (::pipe2(wake_fd_, O_CLOEXEC) != 0) return;
  server_ = std::thread([this, receive = std::move(receive)] {
    for (;;) {
      pollfd ready[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_[0], POLLIN, 0}};
      if (::poll(ready, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (ready[1].revents != 0) return;
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (peer_is_our_user(fd)) {
        if (auto line = read_line(fd, 5000)) {
          if (auto hand_over = decode_hand_over(*line)) {
            write_all(fd, "ok\n");
            receive(std::move(*hand_over));
          }
        }
      }
      ::close(fd);
    }
  });
}

}  // namespace qv::platform
