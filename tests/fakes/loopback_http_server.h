// An HTTP or HTTPS server for tests, on 127.0.0.1 and a free port, over cpp-httplib. It is bounded:
// it answers at most `max_requests` requests (later ones get 503) and stops by itself after
// `lifetime`, so a test that goes wrong cannot leave it running.
#pragma once

// The Debian build of cpp-httplib is a compiled library; the header must see the same options.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "test_certificates.h"

namespace qv::fakes {

struct ServerLimits {
  std::size_t max_requests = 100;
  std::chrono::seconds lifetime{30};
};

class LoopbackHttpServer {
 public:
  // Plain HTTP.
  explicit LoopbackHttpServer(ServerLimits limits = {})
      : limits_(limits), server_(std::make_unique<httplib::Server>()) {
    install_request_bound();
  }
  // HTTPS with `identity` (copied into the server's TLS context).
  explicit LoopbackHttpServer(const CertifiedKey& identity, ServerLimits limits = {})
      : limits_(limits),
        server_(std::make_unique<httplib::SSLServer>(identity.certificate.get(), identity.key.get())),
        tls_(true) {
    if (!server_->is_valid()) throw std::runtime_error("loopback server: TLS context refused the certificate");
    install_request_bound();
  }

  ~LoopbackHttpServer() { stop(); }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // Register handlers here before `start`.
  httplib::Server& routes() { return *server_; }

  void start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback server: could not bind 127.0.0.1");
    serving_ = std::thread([this] { server_->listen_after_bind(); });
    // Wait until the accept loop runs, so a stop right after start cannot be missed.
    for (int i = 0; i < 2000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    watchdog_ = std::thread([this] {
      std::unique_lock lock(lock_);
      wake_.wait_for(lock, limits_.lifetime, [this] { return stopping_; });
      lock.unlock();
      server_->stop();
    });
  }

  void stop() {
    {
      std::lock_guard lock(lock_);
      if (stopping_) return;
      stopping_ = true;
    }
    wake_.notify_all();  // releases stalled handlers and the watchdog
    if (watchdog_.joinable()) watchdog_.join();
    server_->stop();
    if (serving_.joinable()) serving_.join();
  }

  int port() const { return port_; }
  std::string origin() const { return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_); }
  std::string url(std::string_view path) const { return origin() + std::string(path); }
  std::size_t requests_seen() const { return requests_.load(); }

  // For handlers that hold their answer back: waits up to `at_most`, or until the server stops.
  void stall(std::chrono::milliseconds at_most) {
    std::unique_lock lock(lock_);
    wake_.wait_for(lock, at_most, [this] { return stopping_; });
  }

 private:
  void install_request_bound() {
    server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response& response) {
      if (++requests_ <= limits_.max_requests) return httplib::Server::HandlerResponse::Unhandled;
      response.status = 503;
      response.set_content("request limit reached", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    });
  }

  ServerLimits limits_;
  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::atomic<std::size_t> requests_{0};
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread serving_;
  std::thread watchdog_;
};

}  // namespace qv::fakes
