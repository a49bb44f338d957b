/*
 * Runs fetch() against real servers on the loopback address and checks both what comes back and
 * what the server or proxy saw. Most tests register routes, start the server, build a request with
 * get(), and then inspect the outcome, which holds either a response or a failure with a kind. The
 * base fixture clears the proxy variables and makes a temporary folder for each test; the TLS
 * fixture adds a certificate authority whose file lies in that folder. Limits on time, redirects
 * and body size are tested on both sides or with wide margins, so a busy machine does not change
 * the result.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/loopback_http_server.h"
#include "fakes/recording_proxy.h"
#include "fakes/test_certificates.h"
#include "platform/http/http_client.h"
#include "platform/http/json_body.h"

namespace qv::platform::http {
namespace {

using namespace std::chrono_literals;
using fakes::LoopbackHttpServer;

// Every proxy variable libcurl reads, cleared for the test and put back afterwards, so the tests
// neither depend on nor disturb the machine's proxy settings.
class ScopedProxyEnvironment {
 public:
  // Remembers the variables that are set, then removes all the listed ones from the process.
  ScopedProxyEnvironment() {
    for (const char* name : kNames) {
      // The value is copied into a string before unsetenv, since the pointer from getenv need not
      // stay valid after the environment changes.
      if (const char* value = std::getenv(name)) saved_[name] = value;
      ::unsetenv(name);
    }
  }
  // Clears each name before restoring it, so a value the test set does not survive when the
  // variable was unset at the start.
  ~ScopedProxyEnvironment() {
    for (const char* name : kNames) {
      ::unsetenv(name);
      if (auto found = saved_.find(name); found != saved_.end()) ::setenv(name, found->second.c_str(), 1);
    }
  }
  // The environment belongs to the whole process, so set a variable before the fetch that should
  // see it. Use names listed in kNames, as the destructor puts back no others.
  void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

 private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  // Holds just the variables that had a value; a name missing here stays unset after the test.
  std::map<std::string, std::string> saved_;
};

// Gives each test a clean proxy environment and a folder of its own.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string;
    // afterwards it holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-http-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Builds a request with the defaults of Request apart from the address and the total time-out.
  // Tests then change the one setting they are about.
  static Request get(std::string url) {
    Request request;
    request.url = std::move(url);
    request.total_timeout = 10s;  // a hung test fails instead of hanging
    return request;
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so the variables come
  // back even when a test stops at a fatal check.
  ScopedProxyEnvironment environment_;
  std::filesystem::path folder_;
};

// --- Plain exchanges ---

TEST_F(HttpClientTest, GetAnswersStatusHeadersBodyAndFinalUrl) {
  LoopbackHttpServer server;
  server.routes().Get("/hello", [](const httplib::Request& request, httplib::Response& response) {
    // An uncommon success status shows that the number comes from the server and is not a fixed
    // 200.
    response.status = 203;
    response.set_header("X-Answer", "42");
    response.set_content("hello " + request.get_header_value("X-Name"), "text/plain");
  });
  server.start();

  Request request = get(server.url("/hello"));
  request.headers.push_back({"X-Name", "quorvane"});
  Outcome outcome = fetch(request);
  // The outcome must be checked before its response is read with the arrow. The message after the
  // check is evaluated only when the check fails, so failure() is not called on a success.
  ASSERT_TRUE(outcome.ok()) << outcome.failure().message;
  EXPECT_EQ(outcome->status, 203);
  EXPECT_EQ(outcome->body, "hello quorvane");
  EXPECT_EQ(outcome->header("x-answer"), "42");  // names compared without regard to case
  EXPECT_EQ(outcome->header("Content-Type"), "text/plain");
  EXPECT_EQ(outcome->final_url, server.url("/hello"));
}

// An outcome is ok once a complete response has arrived, whatever its status, so callers must look
// at the status themselves.
TEST_F(HttpClientTest, ErrorStatusIsAResponseNotAFailure) {
  LoopbackHttpServer server;
  server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content("no such thing", "text/plain");
  });
  server.start();
  Outcome outcome = fetch(get(server.url("/missing")));
  ASSERT_TRUE(outcome.ok()) << outcome.failure().message;
  EXPECT_EQ(outcome->status, 404);
  EXPECT_EQ(outcome->body, "no such thing");
}

TEST_F(HttpClientTest, MethodBodyAndHeadersArriveAsGiven) {
  LoopbackHttpServer server;
  // The handler writes this before it answers, and the test reads it after fetch has returned, so
  // the two do not overlap.
  std::string seen;
  server.routes().Put("/thing", [&seen](const httplib::Request& request, httplib::Response& response) {
    seen = request.method + " " + request.body + " type=[" + request.get_header_value("Content-Type") +
           "] apikey=" + request.get_header_value("apikey");
    response.set_content("stored", "text/plain");
  });
  server.start();

  Request request = get(server.url("/thing"));
  request.method = "PUT";
  request.body = "payload";
  request.headers.push_back({"apikey", "k-1"});
  Outcome outcome = fetch(request);
  ASSERT_TRUE(outcome.ok()) << outcome.failure().message;
  // No Content-Type of libcurl's own when the caller gave none.
  EXPECT_EQ(seen, "PUT payload type=[] apikey=k-1");
}

TEST_F(HttpClientTest, ParallelFetchesFromWorkerThreads) {
  LoopbackHttpServer server;
  server.routes().Get("/n", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.get_param_value("i"), "text/plain");
  });
  server.start();
  // Sized before the threads start, so the vector never reallocates under them and each thread
  // writes its own element without a lock.
  std::vector<std::string> bodies(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    // The index is captured by value because the loop changes it while the threads run. The rest
    // is captured by reference, which holds because the threads are joined before those objects go
    // away.
    threads.emplace_back([&, i] {
      Outcome outcome = fetch(get(server.url("/n?i=" + std::to_string(i))));
      // A failure message is stored in place of the body, so the comparison on the main thread
      // fails and shows the cause.
      bodies[i] = outcome.ok() ? outcome->body : outcome.failure().message;
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(bodies[i], std::to_string(i));
}

// --- JSON bodies ---

TEST_F(HttpClientTest, JsonRoundTrip) {
  LoopbackHttpServer server;
  server.routes().Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
    auto sent = Json::parse(request.body);
    Json answer = {{"type", request.get_header_value("Content-Type")}, {"got", sent}};
    response.set_content(answer.dump(), "application/json");
  });
  server.routes().Get("/not-json", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{\"a\":1} trailing", "application/json");
  });
  server.start();

  Json body = {{"grant_type", "authorization_code"}, {"code", "x"}, {"n", 5}};
  Request request = json_request("POST", server.url("/echo"), body);
  // Puts a conflicting type at the front, where a header that was merely appended would leave it
  // standing. The server must then see application/json.
  request.headers.insert(request.headers.begin(), Header{"Content-Type", "text/plain"});
  set_json_body(request, body);  // replaces any Content-Type the request had
  // json_request does not go through get(), so the time-out is set here.
  request.total_timeout = 10s;
  Outcome outcome = fetch(request);
  ASSERT_TRUE(outcome.ok()) << outcome.failure().message;
  auto answer = parse_json_body(outcome.response());
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ((*answer)["type"], "application/json");
  EXPECT_EQ((*answer)["got"], body);
  // Sorted members would start with "code", so finding "grant_type" first shows that the order
  // survived sending, parsing and the answer.
  EXPECT_EQ((*answer)["got"].begin().key(), "grant_type");  // member order kept

  // The exchange itself succeeds, as fetch does not look inside the body. It is parse_json_body
  // that refuses a valid object followed by more text.
  Outcome bad = fetch(get(server.url("/not-json")));
  ASSERT_TRUE(bad.ok());
  auto refused = parse_json_body(bad.response());
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("the response is not valid JSON: ")) << refused.error();
}

// --- Time-outs ---

// The time-out tests hold the server back for minutes (the server releases its stalls when the test
// ends) against time-outs of a few seconds: on a busy machine a head may take a while to arrive, but
// never as long as the stall, so the time-out is always what ends the exchange.
constexpr auto kStall = 5min;

TEST_F(HttpClientTest, TimeoutBeforeTheHeadFailsWithoutStatus) {
  LoopbackHttpServer server;
  server.routes().Get("/slow", [&server](const httplib::Request&, httplib::Response& response) {
    // The handler stalls before it returns, and the server sends the head after that, so the
    // client has seen no status when its time runs out.
    server.stall(kStall);
    response.set_content("late", "text/plain");
  });
  server.start();
  Request request = get(server.url("/slow"));
  request.total_timeout = 300ms;
  Outcome outcome = fetch(request);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure().kind, FailureKind::TimedOut) << outcome.failure().message;
  EXPECT_FALSE(outcome.failure().head_received());
}

TEST_F(HttpClientTest, TimeoutWhileReadingTheBodyKeepsTheStatus) {
  LoopbackHttpServer server;
  server.routes().Get("/trickle", [&server](const httplib::Request&, httplib::Response& response) {
    response.status = 200;
    // With a chunked provider the head goes out before the provider is done. The client therefore
    // has the status and ten bytes of body when the stall begins.
    response.set_chunked_content_provider("text/plain", [&server](std::size_t, httplib::DataSink& sink) {
      sink.write("first part", 10);
      server.stall(kStall);
      sink.done();
      return true;
    });
  });
  server.start();
  Request request = get(server.url("/trickle"));
  // Long enough for the head and the first part to arrive however busy the machine is.
  request.total_timeout = 5s;
  Outcome outcome = fetch(request);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure().kind, FailureKind::TimedOut) << outcome.failure().message;
  // The status stays in the failure, so a caller can tell a body cut short from a server that gave
  // no answer.
  EXPECT_EQ(outcome.failure().status, 200);
}

TEST_F(HttpClientTest, TricklingBelowTheStallLimitIsCutOff) {
  LoopbackHttpServer server;
  server.routes().Get("/drip", [&server](const httplib::Request&, httplib::Response& response) {
    response.status = 200;
    // A byte every 200 ms for as long as the stall lasts: far below the limit, and never an end.
    response.set_chunked_content_provider("text/plain", [&server](std::size_t, httplib::DataSink& sink) {
      for (auto drip = 0ms; drip < kStall; drip += 200ms) {
        // A write fails once the client has hung up, and returning false then ends the response.
        if (!sink.write("x", 1)) return false;
        server.stall(200ms);
      }
      sink.done();
      return true;
    });
  });
  server.routes().Get("/silent", [&server](const httplib::Request&, httplib::Response& response) {
    server.stall(kStall);
    response.set_content("late", "text/plain");
  });
  server.start();
  struct Case {
    const char* path;
    // Whether the head arrives before the exchange is cut off: /drip sends it at once, while
    // /silent stalls ahead of it. The stall limit has to cover both phases.
    bool head;
  } cases[] = {{"/drip", true}, {"/silent", false}};
  for (const auto& c : cases) {
    Request request = get(server.url(c.path));
    // A period long enough for the head to arrive however busy the machine is; the total time-out is
    // as long as the stall, so only the stall limit can end the exchange in time.
    request.stall_limit = StallLimit{1024, 5s};
    request.total_timeout = kStall;
    auto started = std::chrono::steady_clock::now();
    Outcome outcome = fetch(request);
    ASSERT_FALSE(outcome.ok()) << c.path;
    EXPECT_EQ(outcome.failure().kind, FailureKind::TimedOut) << c.path << ": " << outcome.failure().message;
    EXPECT_EQ(outcome.failure().head_received(), c.head) << c.path;
    // Two minutes lies well above the 5-second period and well below the 5-minute total time-out,
    // so finishing in time shows which limit acted. One byte per 200 ms is about 5 bytes a second
    // against a limit of 1024.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2min) << c.path;
  }
}

TEST_F(HttpClientTest, NothingListeningIsUnreachable) {
  // Take a free port and close it again, so nothing listens there.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and bind lets the system choose a free one.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // Reads back the port the system chose. The socket never listens, and it is closed before the
  // request goes out.
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);

  // The port is stored in network byte order and must be converted before it is printed.
  Request request = get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
  request.connect_timeout = 2s;
  Outcome outcome = fetch(request);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure().kind, FailureKind::Unreachable) << outcome.failure().message;
  EXPECT_FALSE(outcome.failure().head_received());
}

// --- Redirects ---

TEST_F(HttpClientTest, RedirectsAreFollowedUpToTheLimit) {
  LoopbackHttpServer server;
  // /hop/N redirects to /hop/N-1; /hop/0 answers.
  server.routes().Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    int left = std::stoi(request.matches[1]);
    if (left == 0) {
      response.set_content("arrived", "text/plain");
      return;
    }
    // The redirect carries a body so that the case with redirects off can show that the body of
    // the 3xx reaches the caller.
    response.set_content("moving on", "text/plain");
    response.set_redirect("/hop/" + std::to_string(left - 1), 302);
  });
  server.start();

  struct Case {
    int hops;
    int max_redirects;
    std::optional<long> status;  // none: the call fails with TooManyRedirects
    std::string body;
  };
  const Case cases[] = {
      {0, 10, 200, "arrived"},    {10, 10, 200, "arrived"},  // exactly the default limit
      {11, 10, std::nullopt, ""},                            // one more
      {3, 2, std::nullopt, ""},   {1, 0, 302, "moving on"},  // redirects off: the 3xx is the answer
  };
  // From /hop/10 it takes ten redirects to reach /hop/0, which a limit of 10 allows; /hop/11 needs
  // an eleventh and fails. A limit of 0 means redirects are not followed at all, so it gives the
  // 302 as a normal response and not TooManyRedirects.
  for (const auto& c : cases) {
    Request request = get(server.url("/hop/" + std::to_string(c.hops)));
    request.max_redirects = c.max_redirects;
    Outcome outcome = fetch(request);
    SCOPED_TRACE(std::to_string(c.hops) + " hops, limit " + std::to_string(c.max_redirects));
    if (!c.status) {
      ASSERT_FALSE(outcome.ok());
      EXPECT_EQ(outcome.failure().kind, FailureKind::TooManyRedirects) << outcome.failure().message;
      continue;
    }
    ASSERT_TRUE(outcome.ok()) << outcome.failure().message;
    EXPECT_EQ(outcome->status, *c.status);
    EXPECT_EQ(outcome->body, c.body);
    if (c.max_redirects > 0) {
      EXPECT_EQ(outcome->final_url, server.url("/hop/0"));
    } else {
      // The Location header comes through as the server sent it, still relative, for the caller to
      // resolve.
      EXPECT_EQ(outcome->header("Location"), "/hop/0");
    }
  }
}

TEST_F(HttpClientTest, RedirectToAnotherSchemeIsRefused) {
  LoopbackHttpServer server;
  server.routes().Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("file:///etc/passwd", 302);
  });
  server.start();
  Outcome outcome = fetch(get(server.url("/to-file")));
  ASSERT_FALSE(outcome.ok());
  // The address asked for was valid and the server's answer was not usable, hence BrokenResponse
  // and not InvalidRequest.
  EXPECT_EQ(outcome.failure().kind, FailureKind::BrokenResponse) << outcome.failure().message;
  // A password file normally has a line starting with "root:", so this would notice its content in
  // the message.
  EXPECT_EQ(outcome.failure().message.find("root:"), std::string::npos);
}

// --- Body cap ---

TEST_F(HttpClientTest, BodyOverTheCapFailsClearly) {
  LoopbackHttpServer server;
  server.routes().Get("/sized", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(1000, 'x'), "text/plain");  // with Content-Length
  });
  // This response announces no length, so the cap can only be noticed while the body is being
  // read.
  server.routes().Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
      // The offset counts the bytes produced so far: ten pieces of 100 bytes, then the end.
      if (offset >= 1000) {
        sink.done();
        return true;
      }
      std::string piece(100, 'y');
      return sink.write(piece.data(), piece.size());
    });
  });
  server.start();

  struct Case {
    const char* path;
    std::size_t cap;
    bool fits;
  };
  const Case cases[] = {
      {"/sized", 999, false},   {"/sized", 1000, true},   {"/chunked", 999, false},
      {"/chunked", 250, false}, {"/chunked", 1000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap));
    Request request = get(server.url(c.path));
    // The cap is inclusive: 1000 bytes fit a cap of 1000 and not one of 999. With a cap of 250 the
    // chunked body passes it in the third piece, at 300 bytes.
    request.max_body_bytes = c.cap;
    Outcome outcome = fetch(request);
    if (c.fits) {
      ASSERT_TRUE(outcome.ok()) << outcome.failure().message;
      EXPECT_EQ(outcome->body.size(), 1000u);
      continue;
    }
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.failure().kind, FailureKind::BodyTooLarge) << outcome.failure().message;
    EXPECT_EQ(outcome.failure().message,
              "the response body is larger than the limit of " + std::to_string(c.cap) + " bytes");
    // The head had arrived before the body was given up, so its status is kept.
    EXPECT_EQ(outcome.failure().status, 200);
  }
}

// --- Requests refused before anything is sent ---

TEST_F(HttpClientTest, UnusableRequestsAreRefusedBeforeSending) {
  struct Case {
    const char* why;
    Request request;
  };
  // Starts from a usable request and applies one change, so each case is refused for the reason it
  // names.
  auto with = [](auto change) {
    Request request;
    request.url = "http://127.0.0.1:9/";
    change(request);
    return request;
  };
  const Case cases[] = {
      {"file scheme", with([](Request& r) { r.url = "file:///etc/passwd"; })},
      {"ftp scheme", with([](Request& r) { r.url = "ftp://127.0.0.1/"; })},
      {"no address", with([](Request& r) { r.url = ""; })},
      {"method with a space", with([](Request& r) { r.method = "GET /x"; })},
      {"header value with a line break", with([](Request& r) {
         // The line break would end this header early and turn the rest of the value into a second
         // header.
         r.headers.push_back({"X-A", "1\r\nX-Injected: 2"});
       })},
      {"header name with a colon", with([](Request& r) {
         r.headers.push_back({"X:A", "1"});
       })},
      {"negative redirect limit", with([](Request& r) { r.max_redirects = -1; })},
  };
  for (const auto& c : cases) {
    Outcome outcome = fetch(c.request);
    ASSERT_FALSE(outcome.ok()) << c.why;
    // The kind matters as much as the failure: a request that got as far as connecting would be
    // reported as another kind, such as Unreachable.
    EXPECT_EQ(outcome.failure().kind, FailureKind::InvalidRequest) << c.why << ": " << outcome.failure().message;
  }
}

// --- Proxies from the environment ---

TEST_F(HttpClientTest, HttpProxyFromTheEnvironmentIsUsed) {
  fakes::RecordingProxy proxy;
  environment_.set("http_proxy", proxy.url());
  // Names under .invalid never resolve, so an answer can come only through the proxy. A plain HTTP
  // request to a proxy carries the full URL in its first line, query included.
  Outcome outcome = fetch(get("http://updates.example.invalid/manifest.json?x=1"));
  ASSERT_TRUE(outcome.ok()) << outcome.failure().message;
  EXPECT_EQ(outcome->body, "via the proxy");
  EXPECT_EQ(proxy.request_lines(),
            std::vector<std::string>{"GET http://updates.example.invalid/manifest.json?x=1 HTTP/1.1"});
}

TEST_F(HttpClientTest, HttpsProxyFromTheEnvironmentGetsTheTunnelRequest) {
  fakes::RecordingProxy proxy;
  environment_.set("https_proxy", proxy.url());
  Outcome outcome = fetch(get("https://id.example.invalid/api/connect/token"));
  ASSERT_FALSE(outcome.ok());  // the recording proxy refuses tunnels
  // The proxy's own reply to CONNECT does not count as a head from the server.
  EXPECT_FALSE(outcome.failure().head_received());
  // The proxy is told the host and port, here the default 443, but not the path, which would
  // travel inside the tunnel.
  EXPECT_EQ(proxy.request_lines(), std::vector<std::string>{"CONNECT id.example.invalid:443 HTTP/1.1"});
}

TEST_F(HttpClientTest, NoProxyAndUpperCaseHttpProxyLeaveTheRequestDirect) {
  LoopbackHttpServer server;
  server.routes().Get("/direct", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("direct", "text/plain");
  });
  server.start();
  fakes::RecordingProxy proxy;

  // no_proxy names the host: straight to the server.
  environment_.set("http_proxy", proxy.url());
  // http_proxy is still set, so this exclusion is what keeps the request away from the proxy.
  environment_.set("no_proxy", "127.0.0.1");
  Outcome excluded = fetch(get(server.url("/direct")));
  ASSERT_TRUE(excluded.ok()) << excluded.failure().message;
  EXPECT_EQ(excluded->body, "direct");

  // HTTP_PROXY in capitals is ignored (a CGI server puts a request's Proxy header there).
  ::unsetenv("http_proxy");
  ::unsetenv("no_proxy");
  environment_.set("HTTP_PROXY", proxy.url());
  Outcome capitals = fetch(get(server.url("/direct")));
  ASSERT_TRUE(capitals.ok()) << capitals.failure().message;
  EXPECT_EQ(capitals->body, "direct");

  // The proxy was running during both requests and saw neither. The bodies alone would not rule
  // out an extra connection to it.
  EXPECT_TRUE(proxy.request_lines().empty());
}

// --- TLS ---

class HttpsTest : public HttpClientTest {
 protected:
  // The base set-up must run first, because it creates the folder the CA file is written to.
  void SetUp() override {
    HttpClientTest::SetUp();
    ca_ = fakes::make_certificate_authority("quorvane test CA");
    ca_file_ = folder_ / "ca.pem";
    fakes::write_certificate_pem(ca_, ca_file_);
  }

  // Serves one page with the given certificate and fetches it. Without a CA file the system's
  // roots decide. The server lives until fetch has returned, and the outcome does not need it
  // afterwards.
  Outcome fetch_from(const fakes::CertifiedKey& identity, std::optional<std::filesystem::path> ca_file) {
    LoopbackHttpServer server(identity);
    server.routes().Get("/secure", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("secret handshake", "text/plain");
    });
    server.start();
    Request request = get(server.url("/secure"));
    request.ca_file = std::move(ca_file);
    return fetch(request);
  }

  fakes::CertifiedKey ca_;
  std::filesystem::path ca_file_;
};

TEST_F(HttpsTest, CertificateSignedByTheTrustedAuthorityWorks) {
  // The certificate must list the host used in the URL, here the loopback address, besides being
  // signed by the authority in the CA file.
  auto identity = fakes::make_server_certificate(ca_, "IP:127.0.0.1,DNS:localhost");
  Outcome outcome = fetch_from(identity, ca_file_);
  ASSERT_TRUE(outcome.ok()) << outcome.failure().message;
  EXPECT_EQ(outcome->body, "secret handshake");
}

TEST_F(HttpsTest, CertificatesTheCaFileDoesNotTrustAreRefused) {
  auto stranger = fakes::make_certificate_authority("someone else's CA");
  struct Case {
    const char* why;
    fakes::CertifiedKey identity;
    std::optional<std::filesystem::path> ca_file;
  };
  // Each case breaks one condition and keeps the other sound: the signer, the name, or the roots
  // the client is given.
  Case cases[] = {
      {"signed by another authority", fakes::make_server_certificate(stranger, "IP:127.0.0.1"), ca_file_},
      {"issued for another name", fakes::make_server_certificate(ca_, "DNS:elsewhere.example"), ca_file_},
      {"our authority but only the system roots", fakes::make_server_certificate(ca_, "IP:127.0.0.1"), std::nullopt},
  };
  for (auto& c : cases) {
    Outcome outcome = fetch_from(c.identity, c.ca_file);
    ASSERT_FALSE(outcome.ok()) << c.why;
    EXPECT_EQ(outcome.failure().kind, FailureKind::Tls) << c.why << ": " << outcome.failure().message;
    // The handshake fails before any HTTP is exchanged, so there is no status.
    EXPECT_FALSE(outcome.failure().head_received()) << c.why;
  }
}

TEST_F(HttpsTest, RedirectFromHttpsToPlainHttpIsRefused) {
  LoopbackHttpServer plain;
  plain.routes().Get("/clear", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("in the clear", "text/plain");
  });
  plain.start();
  LoopbackHttpServer secure(fakes::make_server_certificate(ca_, "IP:127.0.0.1"));
  // The plain server is captured by reference and was started first, so its address is known when
  // the redirect is built.
  secure.routes().Get("/down", [&plain](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(plain.url("/clear"), 302);
  });
  secure.routes().Get("/across", [&secure](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(secure.url("/arrived"), 302);
  });
  secure.routes().Get("/arrived", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("still secure", "text/plain");
  });
  secure.start();

  Request down = get(secure.url("/down"));
  down.ca_file = ca_file_;
  Outcome refused = fetch(down);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().kind, FailureKind::BrokenResponse) << refused.failure().message;
  // The refusal comes before the next request is sent: the plain server has seen nothing.
  EXPECT_EQ(plain.requests_seen(), 0u);

  // The counterpart: a redirect from HTTPS to HTTPS is followed, so the refusal above is about
  // leaving TLS and not about redirects in general.
  Request across = get(secure.url("/across"));
  across.ca_file = ca_file_;
  Outcome followed = fetch(across);
  ASSERT_TRUE(followed.ok()) << followed.failure().message;
  EXPECT_EQ(followed->body, "still secure");
}

TEST_F(HttpsTest, MissingCaFileFailsRatherThanFallingBack) {
  auto identity = fakes::make_server_certificate(ca_, "IP:127.0.0.1");
  // No file of this name is created. The failure has the same kind as an untrusted certificate, so
  // callers handle both alike.
  Outcome outcome = fetch_from(identity, folder_ / "absent.pem");
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure().kind, FailureKind::Tls) << outcome.failure().message;
}

}  // namespace
}  // namespace qv::platform::http
