#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "util/environment.h"
#include "util/json.h"

namespace qv::platform {
namespace {

constexpr std::size_t kMaxHandOverBytes = 1 << 20;
// Peers read side by side; more are turned away until one is done (a second start tries again).
constexpr std::size_t kMaxPeers = 32;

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

int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads up to a line end before `deadline`; gives up on a peer that sends too much or stalls.
std::optional<std::string> read_line(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string line;
  char buffer[4096];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    int polled = ::poll(&ready, 1, remaining_ms(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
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

SingleInstance::SingleInstance(std::filesystem::path folder, std::string name, std::chrono::milliseconds answer_wait,
                               std::chrono::milliseconds hand_over_deadline)
    : folder_(std::move(folder)),
      lock_path_(folder_ / (name + ".lock")),
      socket_path_(folder_ / (name + ".sock")),
      answer_wait_(answer_wait),
      hand_over_deadline_(hand_over_deadline) {}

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

bool SingleInstance::send(const HandOver& own, std::chrono::steady_clock::time_point deadline) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Connecting waits while the holder's queue of connections is full, and sending while it reads
  // nothing; neither may outlast the deadline.
  int left = std::max(remaining_ms(deadline), 1);
  timeval limit{left / 1000, (left % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_un address;
  bool handed = fill_address(socket_path_, address) &&
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && peer_is_our_user(fd) &&
                write_all(fd, encode_hand_over(own)) && read_line(fd, deadline) == std::optional<std::string>("ok");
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
    // Another process holds the lock; it may still be starting, so keep trying for a while. It
    // owns the profile: this start never goes on as a second instance beside it.
    auto deadline = std::chrono::steady_clock::now() + answer_wait_;
    do {
      if (send(own, deadline)) return Outcome::HandedOver;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return Outcome::Unanswered;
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

bool SingleInstance::await_release(std::chrono::milliseconds limit) {
  ::mkdir(folder_.c_str(), 0700);
  int fd = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  auto deadline = std::chrono::steady_clock::now() + limit;
  bool free = false;
  while (!(free = ::flock(fd, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::close(fd);  // closing lets go of the lock again; claim takes it for good
  return free;
}

void SingleInstance::serve(std::function<void(HandOver)> receive) {
  if (listen_fd_ < 0 || server_.joinable()) return;
  if (::pipe2(wake_fd_, O_CLOEXEC) != 0) return;
  server_ = std::thread([this, receive = std::move(receive)] { serve_peers(receive); });
}

void SingleInstance::serve_peers(const std::function<void(HandOver)>& receive) {
  struct Peer {
    int fd;
    std::string received;
    std::chrono::steady_clock::time_point deadline;
  };
  std::vector<Peer> peers;
  auto drop = [&](std::size_t i) {
    ::close(peers[i].fd);
    peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
  };
  for (;;) {
    std::vector<pollfd> ready = {{listen_fd_, POLLIN, 0}, {wake_fd_[0], POLLIN, 0}};
    int timeout = -1;
    for (const Peer& peer : peers) {
      ready.push_back({peer.fd, POLLIN, 0});
      int left = remaining_ms(peer.deadline);
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    if (::poll(ready.data(), ready.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready[1].revents != 0) break;

    // Work through the peers from the back, so that dropping one leaves the others' places.
    for (std::size_t i = peers.size(); i-- > 0;) {
      Peer& peer = peers[i];
      if (ready[i + 2].revents == 0) {
        if (std::chrono::steady_clock::now() >= peer.deadline) drop(i);
        continue;
      }
      char buffer[4096];
      ssize_t n = ::recv(peer.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        drop(i);
        continue;
      }
      peer.received.append(buffer, static_cast<std::size_t>(n));
      auto end = peer.received.find('\n');
      if (end == std::string::npos) {
        if (peer.received.size() > kMaxHandOverBytes || std::chrono::steady_clock::now() >= peer.deadline) drop(i);
        continue;
      }
      auto hand_over = decode_hand_over(peer.received.substr(0, end));
      // Three bytes into an empty socket buffer: the send does not wait on the peer.
      if (hand_over && write_all(peer.fd, "ok\n")) receive(std::move(*hand_over));
      drop(i);
    }

    if (ready[0].revents != 0) {
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) continue;
      if (!peer_is_our_user(fd) || peers.size() >= kMaxPeers) {
        ::close(fd);
        continue;
      }
      peers.push_back(Peer{fd, {}, std::chrono::steady_clock::now() + hand_over_deadline_});
    }
  }
  for (const Peer& peer : peers) ::close(peer.fd);
}

}  // namespace qv::platform
