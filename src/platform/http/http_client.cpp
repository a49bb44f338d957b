/*
 * Performs one blocking HTTP exchange with libcurl and returns either a Response or a classified
 * Failure. fetch checks the request, starts libcurl if needed, builds the header list and sets the
 * options before it runs the transfer. During the transfer on_header and on_body fill an Exchange
 * on fetch's stack, where the header callback decides which head is the final answer and so
 * whether body bytes are kept. If libcurl reports an error, failure_of reads that same Exchange to
 * tell how far the answer had come. Apart from the one-time start of libcurl, calls share no
 * state.
 */
#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace qv::platform::http {

namespace {

// Folds just A to Z, independent of the locale, as header names and URL schemes need.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Returns a view into the caller's text, so it must not outlive that. Line ends count as blank
// because libcurl passes header lines with their CRLF.
std::string_view trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// RFC 9110 token characters, for methods and header names.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// A line break would end the header early and begin another one, and a zero byte would cut the C
// string handed to libcurl.
bool is_header_value(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// curl_global_init is not safe to race with itself or with other libcurl calls on old versions;
// run it once, on whichever thread fetches first.
bool curl_started() {
  static std::once_flag once;
  static bool started = false;
  // Threads that arrive during the first call wait for it, so each reads the finished result. A
  // failed start is not tried again.
  std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return started;
}

struct EasyFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the callbacks gather while libcurl runs one exchange.
struct Exchange {
  // Must match what libcurl is told in CURLOPT_FOLLOWLOCATION, or a redirect's body would be kept
  // or dropped wrongly.
  bool following = false;
  std::size_t max_body_bytes = 0;

  long status = 0;  // of the head being read or last read
  Headers headers;  // of that head
  bool in_head = false;
  bool head_is_final = false;  // the completed head is the answer (not a 1xx, not a redirect we follow)
  // Set once the final answer's head is complete; while it is empty, an error means that no usable
  // answer had begun.
  std::optional<long> final_status;
  std::string body;
  bool body_too_large = false;
};

// Takes the three characters after the first space as the code, so "HTTP/2 404" gives 4 * 100 + 0
// * 10 + 4 = 404. `status` is left untouched on failure.
bool parse_status_line(std::string_view line, long& status) {
  // "HTTP/1.1 200 OK", "HTTP/2 404"
  auto space = line.find(' ');
  if (space == std::string_view::npos) return false;
  auto code = line.substr(space + 1, 3);
  if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  return true;
}

// libcurl calls this with one complete header line at a time, for all heads of the exchange. It
// must return the full byte count, even for lines it ignores, because any other count aborts the
// transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    long status = 0;
    if (parse_status_line(line, status)) {
      // A new head: a 1xx before the answer, or the next hop of a redirect.
      exchange.status = status;
      // Headers of an earlier head must not leak into the answer: after a 302 followed by a 200,
      // the response carries just the 200's.
      exchange.headers.clear();
      exchange.body.clear();
      exchange.in_head = true;
      exchange.head_is_final = false;
    }
    return size * count;
  }
  if (!exchange.in_head) return size * count;  // trailers after a chunked body
  // The blank line ends the head, and here its role is decided. A 1xx falls through with nothing
  // marked final, and the next status line starts afresh.
  if (trim(line).empty()) {
    exchange.in_head = false;
    if (exchange.status >= 200) {
      // A 3xx is passed over just when libcurl will go on to its Location. With following off,
      // without a Location, or as a 304, it is the answer itself and its body is kept.
      bool redirect_followed = exchange.following && exchange.status >= 300 && exchange.status < 400 &&
                               exchange.status != 304 && find_header(exchange.headers, "Location").has_value();
      if (!redirect_followed) {
        exchange.head_is_final = true;
        exchange.final_status = exchange.status;
      }
    }
    return size * count;
  }
  // The line is not empty here, since the blank-line case has returned, so front() is valid. A
  // fold with no header before it goes on to the colon check.
  if ((line.front() == ' ' || line.front() == '\t') && !exchange.headers.empty()) {
    exchange.headers.back().value += ' ';
    exchange.headers.back().value += trim(line);  // an obsolete folded continuation line
    return size * count;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return size * count;
  exchange.headers.push_back(
      Header{std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  size_t bytes = size * count;
  if (!exchange.head_is_final) return bytes;  // the body of a redirect we follow
  // Checked before storing, so the body never exceeds the cap: with a limit of 10 and 8 bytes
  // held, a chunk of 3 is refused whole. This covers answers that announce no length, which
  // CURLOPT_MAXFILESIZE_LARGE cannot refuse up front.
  if (exchange.body.size() + bytes > exchange.max_body_bytes) {
    exchange.body_too_large = true;
    return 0;  // a short count makes libcurl stop with CURLE_WRITE_ERROR
  }
  exchange.body.append(data, bytes);
  return bytes;
}

Failure failure(FailureKind kind, std::string message, std::optional<long> status = std::nullopt) {
  return Failure{kind, std::move(message), status};
}

// libcurl's error buffer says more than the general text for the code, but it may be empty, in
// which case the general text is used.
std::string with_detail(std::string phrase, const char* detail, CURLcode code) {
  std::string text = detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(code));
  return phrase + ": " + text;
}

// Sorts libcurl's codes into the caller's kinds of failure. The status goes along when the final
// head had been read, which lets a caller tell a broken answer from none at all.
Failure failure_of(CURLcode code, const char* detail, const Exchange& exchange, const Request& request) {
  std::optional<long> status = exchange.final_status;
  switch (code) {
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
      // CURLE_WRITE_ERROR is also what on_body's refusal comes back as, so the flag tells an
      // oversized body from other write failures.
      if (exchange.body_too_large || code == CURLE_FILESIZE_EXCEEDED) {
        // libcurl refuses a Content-Length over the cap while the head is still being read.
        if (!status && code == CURLE_FILESIZE_EXCEEDED && exchange.status >= 200) status = exchange.status;
        return failure(FailureKind::BodyTooLarge,
                       "the response body is larger than the limit of " + std::to_string(request.max_body_bytes) +
                           " bytes",
                       status);
      }
      return failure(FailureKind::BrokenResponse, with_detail("the response could not be stored", detail, code),
                     status);
    case CURLE_OPERATION_TIMEDOUT:
      // The same code covers connecting, waiting and reading; a known status means the head had
      // arrived and the body was late.
      return failure(FailureKind::TimedOut,
                     with_detail(status ? "the response body did not arrive in time" : "no response arrived in time",
                                 detail, code),
                     status);
    // The status is normally empty here, since the heads of followed redirects are not final.
    case CURLE_TOO_MANY_REDIRECTS:
      return failure(FailureKind::TooManyRedirects,
                     "more than " + std::to_string(request.max_redirects) + " redirects in a row", status);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      // A status already seen means that a server answered first, so the bad address came from its
      // redirect and not from the caller.
      if (exchange.status != 0) {
        return failure(FailureKind::BrokenResponse,
                       with_detail("the server redirected to an address that cannot be fetched", detail, code), status);
      }
      return failure(FailureKind::InvalidRequest, with_detail("the address cannot be fetched", detail, code), status);
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY: return failure(FailureKind::Unreachable, with_detail("could not connect", detail, code), status);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return failure(FailureKind::Tls, with_detail("the secure connection failed", detail, code), status);
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
      return failure(FailureKind::CouldNotStart, with_detail("the HTTP client could not start", detail, code), status);
    default:
      // For codes not listed, a known status again puts the trouble in reading the answer instead
      // of in reaching the server.
      return failure(status ? FailureKind::BrokenResponse : FailureKind::Unreachable,
                     with_detail(status ? "the response could not be read" : "the request failed", detail, code),
                     status);
  }
}

bool starts_secure(std::string_view url) {
  return url.size() > 8 && ascii_equal_ignoring_case(url.substr(0, 8), "https://");
}

// Refuses a bad request before libcurl is touched; an empty result means that it may go ahead.
// Header names and the method must be tokens because they are written into the request as they
// stand.
std::optional<Failure> check_request(const Request& request) {
  if (!is_token(request.method)) return failure(FailureKind::InvalidRequest, "the request method is not a valid token");
  std::string_view url = request.url;
  if (!(url.size() > 7 && ascii_equal_ignoring_case(url.substr(0, 7), "http://")) &&
      !(url.size() > 8 && ascii_equal_ignoring_case(url.substr(0, 8), "https://"))) {
    return failure(FailureKind::InvalidRequest, "the address is not an http or https URL");
  }
  for (const auto& header : request.headers) {
    if (!is_token(header.name))
      return failure(FailureKind::InvalidRequest, "a request header name is not a valid token");
    if (!is_header_value(header.value)) {
      return failure(FailureKind::InvalidRequest,
                     "the value of request header " + header.name + " contains a line break");
    }
  }
  // libcurl takes a redirect limit of -1 as no limit.
  if (request.max_redirects < 0) return failure(FailureKind::InvalidRequest, "the redirect limit is negative");
  return std::nullopt;
}

// libcurl reads a timeout of 0 as its default or as none, so a zero or negative duration becomes 1
// ms and still acts as a limit.
long milliseconds_at_least_one(std::chrono::milliseconds duration) {
  return std::max<long>(1, static_cast<long>(duration.count()));
}

}  // namespace

// The first match wins when a name occurs more than once. The value is a copy, independent of the
// list.
std::optional<std::string> find_header(const Headers& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (ascii_equal_ignoring_case(header.name, name)) return header.value;
  }
  return std::nullopt;
}

// Blocks the calling thread until the exchange ends. An HTTP error status such as 404 is still a
// Response; a Failure means that the exchange itself did not complete.
Outcome fetch(const Request& request) {
  if (auto refused = check_request(request)) return *refused;
  if (!curl_started())
    return failure(FailureKind::CouldNotStart, "the HTTP client could not start: libcurl failed to initialise");
  std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
  if (!handle) return failure(FailureKind::CouldNotStart, "the HTTP client could not start: no libcurl handle");
  CURL* curl = handle.get();

  Exchange exchange;
  exchange.following = request.max_redirects > 0;
  exchange.max_body_bytes = request.max_body_bytes;
  // libcurl writes its message here during the transfer; it starts empty so that with_detail can
  // tell when none was written.
  char detail[CURL_ERROR_SIZE] = {0};

  std::unique_ptr<curl_slist, SlistFree> header_list;
  auto add_header = [&](const std::string& line) {
    // On failure the append returns null and leaves the old list intact, still owned by
    // header_list. On success the result includes the old nodes, so ownership is released before
    // the reset, which would otherwise free them.
    curl_slist* grown = curl_slist_append(header_list.get(), line.c_str());
    if (grown == nullptr) return false;
    (void)header_list.release();
    header_list.reset(grown);
    return true;
  };
  bool headers_built = true;
  for (const auto& header : request.headers) {
    // "Name:" alone would tell libcurl to drop its own header of that name; an empty value is sent
    // as "Name;" which libcurl turns into "Name:" on the wire.
    headers_built &= add_header(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  // Every method but GET and HEAD goes out with its body (maybe empty) through POSTFIELDS.
  bool sends_body = !request.body.empty() || (request.method != "GET" && request.method != "HEAD");
  // A name with a colon and no value removes the form-encoded type that libcurl adds to a POST by
  // default. It is left out when the caller names a type.
  if (sends_body && !find_header(request.headers, "Content-Type")) headers_built &= add_header("Content-Type:");
  headers_built &= add_header("Expect:");  // no 100-continue round trip for larger bodies
  if (!headers_built) return failure(FailureKind::CouldNotStart, "the HTTP client could not start: out of memory");

  // The chain stops at the first option refused, and nothing is sent unless all are accepted.
  // libcurl keeps the pointers to `detail`, `exchange` and the header list, so these must live
  // until the transfer is over.
  bool configured =
      curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
      // What came over TLS never continues in the clear.
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, starts_secure(request.url) ? "https" : "http,https") ==
          CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get()) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes)) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, exchange.following ? 1L : 0L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects)) == CURLE_OK;
  // CURLOPT_PROXY and CURLOPT_NOPROXY stay unset on purpose: libcurl then reads the environment.
  if (configured && request.ca_file)
    configured = curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_file->c_str()) == CURLE_OK;
  if (configured && request.connect_timeout) {
    configured = curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                                  milliseconds_at_least_one(*request.connect_timeout)) == CURLE_OK;
  }
  if (configured && request.stall_limit) {
    // Gives up when the speed stays below the limit for the whole period, so a long download that
    // keeps moving is not cut off. Both values are raised to at least 1 because 0 turns the check
    // off.
    configured =
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, std::max<long>(1, request.stall_limit->min_bytes_per_second)) ==
            CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                         std::max<long>(1, static_cast<long>(request.stall_limit->period.count()))) == CURLE_OK;
  }
  // Bounds the whole exchange, connecting and redirects included, however steadily the data
  // arrives.
  if (configured && request.total_timeout) {
    configured = curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, milliseconds_at_least_one(*request.total_timeout)) ==
                 CURLE_OK;
  }
  if (configured) {
    if (request.method == "HEAD") {
      // HEAD needs its own option: named as a custom method, it would leave libcurl waiting for a
      // body that never comes.
      configured = curl_easy_setopt(curl, CURLOPT_NOBODY, 1L) == CURLE_OK;
    } else if (sends_body) {
      // The explicit size lets a body contain zero bytes and lets an empty one go out as length 0.
      // POSTFIELDS does not copy the data, so request.body must stay unchanged until the transfer
      // ends.
      configured = curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())) ==
                       CURLE_OK &&
                   curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
      // POSTFIELDS makes the request a POST; any other method is named as a custom request, which
      // libcurl keeps across redirects (a POST may become a GET after a 301, 302 or 303).
      if (configured && request.method != "POST") {
        configured = curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
      }
    }
  }
  if (!configured) return failure(FailureKind::CouldNotStart, "the HTTP client could not start: an option was refused");

  // Runs the whole transfer, redirects included, and calls on_header and on_body on this thread,
  // so the Exchange needs no lock.
  CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) return failure_of(code, detail, exchange, request);

  Response response;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  char* final_url = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &final_url) == CURLE_OK && final_url != nullptr) {
    // Copied, since libcurl's string goes away with the handle. After redirects this is the last
    // address fetched.
    response.final_url = final_url;
  }
  // By now the Exchange holds the last head and its body; those of earlier hops were cleared or
  // skipped.
  response.headers = std::move(exchange.headers);
  response.body = std::move(exchange.body);
  return response;
}

// The qualified name selects the free function; a plain fetch here would call this method again
// without end.
Outcome CurlHttpClient::fetch(const Request& request) { return http::fetch(request); }

}  // namespace qv::platform::http
