#include "page/load_failure.h"

#include <string>
#include <string_view>

#include "util/log.h"

namespace qv::page {
namespace {

using browser::LoadFailure;

constexpr int kAnyCode = -1;

struct FailureRow {
  std::string_view domain;  // the engine's error domain
  int code;                 // kAnyCode: every code of the domain not listed before
  std::optional<LoadFailure> failure;
};

// WebKitGTK reports its own network and policy errors, libsoup's session errors, and GIO's network,
// resolver and TLS errors underneath. The first row that matches decides.
// One entry a line, read as a table.
// clang-format off
constexpr FailureRow kFailureRows[] = {
    // WebKit's own network errors.
    {"WebKitNetworkError", 302, std::nullopt},                   // cancelled (stop, a new navigation)
    {"WebKitNetworkError", 300, LoadFailure::Offline},           // transport failed
    {"WebKitNetworkError", 303, LoadFailure::NotFound},          // file does not exist
    {"WebKitNetworkError", 301, std::nullopt},                   // unknown protocol: refused before loading
    {"WebKitNetworkError", kAnyCode, LoadFailure::Offline},      // generic failure
    // Policy: our own refusals, a response shown as a download, a load interrupted by a new one.
    {"WebKitPolicyError", kAnyCode, std::nullopt},
    {"WebKitDownloadError", kAnyCode, std::nullopt},
    {"WebKitMediaError", 204, std::nullopt},                     // the media player takes the load over
    // GIO: the connection itself.
    {"g-io-error-quark", 19, std::nullopt},                      // cancelled
    {"g-io-error-quark", 24, LoadFailure::Offline},              // timed out
    {"g-io-error-quark", 28, LoadFailure::NotFound},             // host not found
    {"g-io-error-quark", 37, LoadFailure::Offline},              // host unreachable
    {"g-io-error-quark", 38, LoadFailure::Offline},              // network unreachable
    {"g-io-error-quark", 39, LoadFailure::Offline},              // connection refused
    {"g-io-error-quark", 40, LoadFailure::ServerError},          // proxy failed
    {"g-io-error-quark", 41, LoadFailure::ServerError},          // proxy authentication failed
    {"g-io-error-quark", 42, LoadFailure::ServerError},          // proxy needs authentication
    {"g-io-error-quark", 43, LoadFailure::ServerError},          // proxy not allowed
    {"g-io-error-quark", 44, LoadFailure::Offline},              // connection closed, broken pipe
    {"g-io-error-quark", 45, LoadFailure::Offline},              // not connected
    {"g-io-error-quark", 35, LoadFailure::ServerError},          // invalid data
    {"g-io-error-quark", kAnyCode, std::nullopt},
    {"g-resolver-error-quark", kAnyCode, LoadFailure::NotFound}, // no such name, temporary failure
    // TLS: a certificate the engine did not report as untrusted below (a client certificate asked
    // for), or a handshake that failed, such as an https address of a server that speaks plain http.
    {"g-tls-error-quark", 2, LoadFailure::Insecure},             // bad certificate
    {"g-tls-error-quark", 5, LoadFailure::Insecure},             // the server asks for a client certificate
    {"g-tls-error-quark", kAnyCode, LoadFailure::ServerError},   // not TLS, handshake failed, closed early
    {"tls-certificate", kAnyCode, LoadFailure::Insecure},        // the site's certificate is not trusted
    // libsoup: the server's answer could not be used.
    {"soup_session_error_quark", 6, std::nullopt},               // message already queued
    {"soup_session_error_quark", kAnyCode, LoadFailure::ServerError},  // parsing, encoding, redirects
};
// clang-format on

}  // namespace

std::optional<browser::LoadFailure> load_failure_for(const platform::LoadError& error) {
  if (error.cancelled) return std::nullopt;
  for (const auto& row : kFailureRows) {
    if (row.domain == error.domain && (row.code == kAnyCode || row.code == error.code)) return row.failure;
  }
  log_line("quorvane: unclassified WebKit navigation status " + error.domain + " " + std::to_string(error.code) +
           "; the page was left as-is rather than replaced by an error page");
  return std::nullopt;
}

bool failed_before_response(const platform::LoadError& error) {
  if (error.cancelled) return false;
  if (error.domain == "g-tls-error-quark") return true;
  if (error.domain == "g-io-error-quark") return error.code == 39 || error.code == 44 || error.code == 45;
  return error.domain == "WebKitNetworkError" && error.code == 300;
}

}  // namespace qv::page
