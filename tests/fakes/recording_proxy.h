// A forward proxy for tests that only records what it is asked: it listens on 127.0.0.1 and a free
// port, keeps the request line of each connection, answers plain requests with 200 "via the proxy"
// and refuses CONNECT tunnels with 403. Bounded in connections and in time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qv::fakes {

// One background thread accepts and answers connections one after another, from construction until
// the connection limit, the deadline or destruction. The test's thread and that thread share
// `lines_` under `lock_`.
class RecordingProxy {
 public:
  explicit RecordingProxy(std::size_t max_connections = 16, std::chrono::seconds lifetime = std::chrono::seconds(30)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("recording proxy: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(listener_);
      throw std::runtime_error("recording proxy: could not listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    auto deadline = std::chrono::steady_clock::now() + lifetime;
    // The socket is already listening and `port_` is set before the thread starts, so a client may
    // connect as soon as the constructor returns.
    serving_ = std::thread([this, max_connections, deadline] { serve(max_connections, deadline); });
  }

  ~RecordingProxy() {
    // The thread is joined before the listener is closed, so it never polls a closed or reused
    // descriptor. An idle thread notices the flag within about 50 ms.
    stopping_ = true;
    if (serving_.joinable()) serving_.join();
    ::close(listener_);
  }
  RecordingProxy(const RecordingProxy&) = delete;
  RecordingProxy& operator=(const RecordingProxy&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<std::string> request_lines() const {
    std::lock_guard lock(lock_);
    return lines_;
  }

 private:
  void serve(std::size_t max_connections, std::chrono::steady_clock::time_point deadline) {
    std::size_t served = 0;
    while (!stopping_ && served < max_connections && std::chrono::steady_clock::now() < deadline) {
      pollfd waiting{listener_, POLLIN, 0};
      // The short timeout brings the loop back to its stop flag and deadline. A timeout does not
      // count towards `max_connections`.
      if (::poll(&waiting, 1, 50) <= 0) continue;
      int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ++served;
      answer(connection);
      ::close(connection);
    }
  }

  void answer(int connection) {
    std::string head;
    char buffer[4096];
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Reading ends at the blank line after the headers, at 64 KiB, after five seconds or when the
    // peer closes. What arrived by then is still recorded and answered.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 &&
           std::chrono::steady_clock::now() < give_up) {
      pollfd readable{connection, POLLIN, 0};
      if (::poll(&readable, 1, 50) <= 0) continue;
      ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    // Without a CRLF, find gives npos and the whole text is taken; a connection that sent nothing
    // records an empty line.
    std::string line = head.substr(0, head.find("\r\n"));
    {
      std::lock_guard lock(lock_);
      // Recorded before the reply is sent, so a client that has its answer can already find its
      // line in request_lines().
      lines_.push_back(line);
    }
    std::string reply = line.starts_with("CONNECT ")
                            ? "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                            : "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 13\r\n"
                              "Connection: close\r\n\r\nvia the proxy";
    ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  // Mutable so that the const request_lines() can lock it while copying.
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
  std::thread serving_;
};

}  // namespace qv::fakes
