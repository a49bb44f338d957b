// A blocking HTTP client for worker threads, over libcurl. One call is one exchange: the request goes
// out, redirects are followed within their limit, and the whole answer is read into memory, or the
// call answers a failure value. Nothing throws across this interface.
//
// TLS certificates are always verified, against the system's roots or a CA file the request names;
// there is no way to turn verification off. Proxies come from the environment as libcurl reads them
// (http_proxy, https_proxy/HTTPS_PROXY, all_proxy/ALL_PROXY, no_proxy/NO_PROXY); upper-case
// HTTP_PROXY is ignored on purpose by libcurl, since CGI puts request headers there.
//
// Never call it on the main thread: it blocks until the exchange ends or its time-out runs out.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv::platform::http {

struct Header {
  std::string name;
  std::string value;
  bool operator==(const Header&) const = default;
};
using Headers = std::vector<Header>;

// The first value of `name` (compared without regard to ASCII case), or none.
std::optional<std::string> find_header(const Headers& headers, std::string_view name);

inline constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{64} << 20;
inline constexpr int kDefaultMaxRedirects = 10;

// A transfer slower than `min_bytes_per_second` for `period` in a row (the wait for the response head
// included) is cut off as timed out: a server that trickles cannot hold a caller for good.
struct StallLimit {
  long min_bytes_per_second = 1;
  std::chrono::seconds period{30};
};

struct Request {
  std::string method = "GET";
  std::string url;  // http or https only
  // Sent as given, after the ones libcurl adds (Host, Accept). A body sent without a Content-Type of
  // the caller's goes without any (libcurl's form type is suppressed).
  Headers headers;
  std::string body;
  // Connecting (DNS, TCP and TLS handshake); none: libcurl's default of 300 seconds.
  std::optional<std::chrono::milliseconds> connect_timeout;
  // The whole exchange, from connecting to the last byte of the body; none: no limit.
  std::optional<std::chrono::milliseconds> total_timeout;
  std::optional<StallLimit> stall_limit;
  // A longer body fails the call with `BodyTooLarge` (checked against Content-Length up front and
  // against the bytes as they arrive).
  std::size_t max_body_bytes = kDefaultMaxBodyBytes;
  // Redirects followed in a row; 0 follows none, so a 3xx answer is the final response. A request to an
  // https address follows redirects to https addresses only.
  int max_redirects = kDefaultMaxRedirects;
  // PEM file of the certificate authorities to trust instead of the system's; tests pass their own.
  std::optional<std::filesystem::path> ca_file;
};

struct Response {
  long status = 0;
  Headers headers;  // of the final response, in order, names as the server wrote them
  std::string body;
  std::string final_url;  // after redirects

  std::optional<std::string> header(std::string_view name) const { return find_header(headers, name); }
};

enum class FailureKind {
  InvalidRequest,    // the request itself is unusable (address, method, header); nothing was sent
  CouldNotStart,     // the HTTP or TLS stack could not be set up
  Unreachable,       // name resolution, connection or proxy failed
  Tls,               // the handshake failed or the server's certificate is not trusted
  TimedOut,          // a time-out ran out (see `status` for whether the head had arrived)
  TooManyRedirects,  // more redirects in a row than `max_redirects`
  BodyTooLarge,      // the body is longer than `max_body_bytes`
  BrokenResponse,    // the answer was malformed, redirected to an unusable address, or broke off
};

struct Failure {
  FailureKind kind;
  std::string message;  // a short lower-case phrase with the detail libcurl gives
  // The final response's status when its head had arrived before the failure: callers that tell "no
  // answer" from "unreadable answer" look here.
  std::optional<long> status;

  bool head_received() const { return status.has_value(); }
};

// A response or a failure.
class Outcome {
 public:
  Outcome(Response response) : state_(std::move(response)) {}  // NOLINT: implicit by design
  Outcome(Failure failure) : state_(std::move(failure)) {}     // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const Response& response() const { return std::get<0>(state_); }
  Response& response() { return std::get<0>(state_); }
  const Response* operator->() const { return &response(); }
  const Failure& failure() const { return std::get<1>(state_); }

 private:
  std::variant<Response, Failure> state_;
};

// The seam subsystems hold, so their tests can put a double in place of the network.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Outcome fetch(const Request& request) = 0;
};

// The real client. Stateless: every call uses a fresh libcurl handle, so it may be shared by threads.
class CurlHttpClient final : public HttpClient {
 public:
  Outcome fetch(const Request& request) override;
};

// One exchange with the real client.
Outcome fetch(const Request& request);

}  // namespace qv::platform::http
