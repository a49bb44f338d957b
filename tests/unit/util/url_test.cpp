/*
 * Checks the URL parser, the parts of a parsed URL and the form-encoding functions against
 * expected strings. The conformance test loads a JSON list of cases from the source tree and
 * passes each object in it to check_case, which returns a text of mismatches, so one run reports
 * each failing case. The other URL tests give literal inputs, mostly in tables, and compare the
 * serialized href or single fields. In the form tests the tables run both ways, from text to pairs
 * and back. Row order matters only in the long-address test, which repeats inputs on purpose.
 */
#include "util/url/url.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

namespace qv::url {
namespace {

// ---------------------------------------------------------------------------------------------
// Conformance: every case of the URL standard's shared test data must pass, IDNA ones included
// (libidn2 covers all of them; see idna.cpp for what it cannot do beyond this data).

nlohmann::json load_conformance_cases() {
  // QV_SOURCE_DIR must expand to a string literal, because the path is built by joining adjacent
  // literals at compile time.
  std::ifstream file(QV_SOURCE_DIR "/tests/unit/util/data/urltestdata.json");
  // ASSERT_TRUE cannot be used here, since it returns void from a function that returns a value.
  // The failure is recorded and an empty array goes back, so the caller's loop runs zero times.
  if (!file) {
    ADD_FAILURE() << "cannot open " QV_SOURCE_DIR "/tests/unit/util/data/urltestdata.json";
    return nlohmann::json::array();
  }
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(text.str());
}

// The differences between the parse of `test` and what the case expects; empty when it passes.
std::string check_case(const nlohmann::json& test) {
  // Each case object must hold "input" and "base": operator[] on a const json does not add a
  // missing key, it requires the key to exist. A case without a base carries an explicit null.
  std::string input = test["input"];
  std::optional<Url> url;
  // The string from get() is a temporary that lives until the end of the full expression, so the
  // view on it is valid for the call but must not be stored.
  if (test["base"].is_null()) url = parse(input);
  else url = parse(input, std::string_view(test["base"].get<std::string>()));

  // Cases that should parse have no "failure" key, hence the default of false.
  if (test.value("failure", false)) {
    return url ? "expected failure, got " + url->href() : "";
  }
  // Returning here keeps every dereference of url below valid.
  if (!url) return "expected " + test["href"].get<std::string>() + ", got failure";

  std::string differences;
  // Skips a field the case does not list, so partial cases still count. Mismatches are appended
  // rather than returned at once: an expected port of "80" against an empty one adds ` port:
  // expected "80", got "";` and the later fields are still compared.
  auto compare = [&](const char* field, const std::string& actual) {
    if (!test.contains(field)) return;
    std::string expected = test[field];
    if (actual != expected) {
      differences += std::string(" ") + field + ": expected \"" + expected + "\", got \"" + actual + "\";";
    }
  };
  compare("href", url->href());
  compare("origin", url->origin());
  compare("protocol", url->protocol());
  compare("username", url->username);
  compare("password", url->password);
  compare("host", url->host_serialized());
  compare("hostname", url->hostname());
  compare("port", url->port_string());
  compare("pathname", url->pathname());
  compare("search", url->search());
  compare("hash", url->hash());
  // The query read as form data and written back, as URLSearchParams stringifies it.
  compare("searchParams", serialize_form_urlencoded(parse_form_urlencoded(url->query.value_or(""))));
  return differences;
}

TEST(UrlConformance, EveryStandardTestCasePasses) {
  nlohmann::json cases = load_conformance_cases();
  int total = 0, passed = 0;
  for (const auto& test : cases) {
    if (test.is_string()) continue;  // a comment
    ++total;
    std::string differences = check_case(test);
    if (differences.empty()) {
      ++passed;
      continue;
    }
    std::string base = test["base"].is_null() ? "null" : test["base"].get<std::string>();
    // ADD_FAILURE does not end the test, so the remaining cases still run and the summary covers
    // them all.
    ADD_FAILURE() << "input \"" << test["input"].get<std::string>() << "\" base \"" << base << "\": " << differences;
  }
  std::cout << "URL conformance: " << passed << " of " << total << " cases pass\n";
  // Without this, an empty list or one holding only comment strings would pass with nothing
  // checked.
  EXPECT_GT(total, 0);
}

// ---------------------------------------------------------------------------------------------
// The parsed fields behind the getters.

TEST(Url, FieldsKeepNullApartFromEmpty) {
  // The third slash ends an empty authority, so host is an empty string and not nullopt. Path
  // segments are stored without their slashes and with escapes left encoded.
  auto file = parse("file:///tmp/a%20b");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->host, std::optional<std::string>(""));
  EXPECT_EQ(file->path, (std::vector<std::string>{"tmp", "a%20b"}));
  EXPECT_FALSE(file->query);

  // With no "//" there is no host at all, while the bare "?" makes a query that is present but
  // empty. search() gives "" for an empty query, so the field and the "?" kept by href() are what
  // show that it was there.
  auto no_authority = parse("non-special:/p?");
  ASSERT_TRUE(no_authority);
  EXPECT_FALSE(no_authority->host);
  EXPECT_EQ(no_authority->query, std::optional<std::string>(""));
  EXPECT_EQ(no_authority->search(), "");
  EXPECT_EQ(no_authority->href(), "non-special:/p?");

  // No slash follows the scheme, so the rest is one opaque path element: "@" separates no user
  // name and the case of the domain is untouched. The origin is the text "null".
  auto mail = parse("mailto:Someone@Example.com#");
  ASSERT_TRUE(mail);
  EXPECT_TRUE(mail->opaque_path);
  EXPECT_EQ(mail->path, (std::vector<std::string>{"Someone@Example.com"}));
  EXPECT_EQ(mail->fragment, std::optional<std::string>(""));
  EXPECT_EQ(mail->origin(), "null");

  // Scheme and host are lower-cased but the user name is not. 443 is the default for https, so it
  // is dropped from the port field and from the origin.
  auto default_port = parse("HTTPS://User:Pw@Example.COM:443/");
  ASSERT_TRUE(default_port);
  EXPECT_EQ(default_port->scheme, "https");
  EXPECT_FALSE(default_port->port);
  EXPECT_EQ(default_port->username, "User");
  EXPECT_EQ(default_port->host, std::optional<std::string>("example.com"));
  EXPECT_EQ(default_port->origin(), "https://example.com");

  auto other_port = parse("quorvane://auth:8443/callback?code=1");
  ASSERT_TRUE(other_port);
  EXPECT_EQ(other_port->port, std::optional<std::uint16_t>(8443));
  EXPECT_EQ(other_port->host_serialized(), "auth:8443");
  EXPECT_EQ(other_port->pathname(), "/callback");
}

// ---------------------------------------------------------------------------------------------
// Hosts: domain to ASCII, IP addresses, bytes that are not UTF-8.

struct HostCase {
  const char* input;
  const char* href;  // nullptr: the parse fails
};

TEST(Url, ParsesHostsAsTheStandardDoes) {
  const HostCase cases[] = {
      // Mapping and Punycode.
      {"http://\xC3\x84\xC3\x96.de/", "http://xn--4ca0b.de/"},
      {"http://\xEF\xBC\xA7\xEF\xBD\x8F.com/", "http://go.com/"},  // full-width letters
      {"http://a\xE3\x80\x82"
       "b/",
       "http://a.b/"},  // ideographic full stop
      {"http://a\xC2\xAD"
       "b.com/",
       "http://ab.com/"},                                   // soft hyphen is ignored
      {"http://\xE2\x98\x83.net/", "http://xn--n3h.net/"},  // a symbol UTS #46 allows
      {"http://XN--N3H.net/", "http://xn--n3h.net/"},
      {"http://xn--abc-/", nullptr},  // A-label that decodes to ASCII only
      {"http://xn--/", nullptr},
      // The four deviation characters are kept (non-transitional processing).
      {"http://fa\xC3\x9F.de/", "http://xn--fa-hia.de/"},
      {"http://\xCF\x82.gr/", "http://xn--3xa.gr/"},
      {"http://a\xE2\x80\x8D"
       "b/",
       nullptr},  // a zero-width joiner outside its context
      // The bidi rule: a right-to-left label may not hold left-to-right letters or start with
      // a digit.
      {"http://\xD7\x90/", "http://xn--4db/"},
      {"http://\xD7\x90"
       "a/",
       nullptr},
      {"http://1\xD7\x90/", nullptr},
      {"http://\xCC\x81"
       "a/",
       nullptr},  // a label may not start with a combining mark
      // IP addresses.
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://4294967295/", "http://255.255.255.255/"},
      {"http://4294967296/", nullptr},
      {"http://1.2.3.09/", nullptr},
      {"http://a.b.0x/", nullptr},
      {"http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://[1::2::3]/", nullptr},
      // Opaque hosts of other schemes keep their case and are percent-encoded.
      {"sc://Ex%41mple\xC3\xA9/", "sc://Ex%41mple%C3%A9/"},
      {"sc://a b/", nullptr},
      // Bytes that are not UTF-8 read as U+FFFD, which no domain may hold.
      {"http://ex\xFF"
       "ample.com/",
       nullptr},
      {"http://%ff/", nullptr},
      {"http://\xC3", nullptr},
  };
  for (const auto& test : cases) {
    auto url = parse(test.input);
    if (test.href == nullptr) {
      // The streamed message is evaluated only when the expectation fails, which is when url holds
      // a value, so the dereference is valid.
      EXPECT_FALSE(url) << test.input << " -> " << url->href();
    } else {
      // ASSERT is needed before the dereference below; it also ends the test, leaving later rows
      // unchecked.
      ASSERT_TRUE(url) << test.input;
      EXPECT_EQ(url->href(), test.href) << test.input;
    }
  }
}

TEST(Url, MalformedUtf8IsReadAsReplacementCharacters) {
  // %EF%BF%BD is U+FFFD in UTF-8. How many appear depends on where a sequence breaks: E2 82 is a
  // valid start cut short and gives one, while ED may not be followed by A0, nor F4 by 90, so
  // there each byte is replaced by itself, three and four in all. The last row fails because it
  // has neither a scheme nor a base.
  const HostCase cases[] = {
      {"http://example.com/\xFF\xFE", "http://example.com/%EF%BF%BD%EF%BF%BD"},
      // A truncated sequence is one replacement, and the byte after it is read afresh.
      {"http://example.com/\xE2\x82"
       "a",
       "http://example.com/%EF%BF%BDa"},
      {"http://example.com/?\xC3", "http://example.com/?%EF%BF%BD"},
      {"mailto:\xED\xA0\x80", "mailto:%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // an encoded surrogate
      {"sc://h/#\xF4\x90\x80\x80", "sc://h/#%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"\xC3", nullptr},
  };
  for (const auto& test : cases) {
    auto url = parse(test.input);
    if (test.href == nullptr) {
      EXPECT_FALSE(url) << test.input;
    } else {
      ASSERT_TRUE(url) << test.input;
      EXPECT_EQ(url->href(), test.href) << test.input;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Relative resolution.

struct ResolveCase {
  const char* base;
  const char* input;
  const char* href;  // nullptr: the parse fails
};

TEST(Url, ResolvesRelativeReferencesAgainstTheBase) {
  // The last segment of the base path is dropped before the input is joined: /b/c/d;p with "g"
  // gives /b/c/g. Extra ".." steps stop at the root, and %2e%2E counts as "..". "https:g" names
  // another scheme than the base, so the base is ignored and g becomes the host. In file URLs the
  // drive letter survives any number of "..", and "D|" is written "D:".
  const ResolveCase cases[] = {
      {"http://a/b/c/d;p?q", "g:h", "g:h"},
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g/"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", "..", "http://a/b/"},
      {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "%2e%2E/g", "http://a/b/g"},
      {"http://a/b/c/d;p?q", "g.", "http://a/b/c/g."},
      {"http://a/b/c/d;p?q", "\\g\\h", "http://a/g/h"},  // backslash is a slash here
      {"http://a/b/c/d;p?q", "https:g", "https://g/"},
      {"http://u:p@a:81/b", "c", "http://u:p@a:81/c"},
      {"http://u:p@a:81/b", "//x/c", "http://x/c"},
      {"sc://h/a/b", "../c", "sc://h/c"},
      {"sc://h/a/b", "\\c", "sc://h/a/\\c"},  // and not here
      {"sc:/a/b", "//h", "sc://h"},
      {"mailto:x", "#f", "mailto:x#f"},
      {"mailto:x", "y", nullptr},  // nothing resolves against an opaque path but a fragment
      {"file:///C:/dir/file", "/x", "file:///C:/x"},
      {"file:///C:/dir/file", "..\\..\\..", "file:///C:/"},
      {"file://host/dir/file", "D|/x", "file://host/D:/x"},
  };
  for (const auto& test : cases) {
    auto url = parse(test.input, std::string_view(test.base));
    if (test.href == nullptr) {
      EXPECT_FALSE(url) << test.base << " + " << test.input;
    } else {
      ASSERT_TRUE(url) << test.base << " + " << test.input;
      EXPECT_EQ(url->href(), test.href) << test.base << " + " << test.input;
    }
  }
}

TEST(Url, ALongAddressReadAgainOrChangedAtItsEndReadsAsItself) {
  // The rows run in order through the same function, so a result wrongly carried over from an
  // earlier parse would show. "/one" and "/two" differ only in their last three bytes at equal
  // length, the next row differs only in the case of the scheme, and the first address returns
  // after a failed parse.
  const std::string host(100 * 1024, 'a');
  struct Case {
    std::string input;
    std::optional<std::string> href;
  };
  const Case cases[] = {
      {"http://" + host + ".example/one", "http://" + host + ".example/one"},
      {"http://" + host + ".example/one", "http://" + host + ".example/one"},
      {"http://" + host + ".example/two", "http://" + host + ".example/two"},
      {"HTTP://" + host + ".example/one", "http://" + host + ".example/one"},
      {"http://" + host + "%.example/one", std::nullopt},
      {"http://" + host + ".example/one", "http://" + host + ".example/one"},
  };
  for (const auto& [input, href] : cases) {
    auto url = parse(input);
    // Only the last 20 characters are printed, to keep 100 KiB out of the log. Each input must be
    // at least that long, or the unsigned subtraction would wrap and substr would throw.
    ASSERT_EQ(url.has_value(), href.has_value()) << input.substr(input.size() - 20);
    if (url) {
      EXPECT_EQ(url->href(), *href) << input.substr(input.size() - 20);
    }
  }
  // A base changes what a long relative input means.
  auto base = parse("http://base.example/dir/");
  const std::string relative = std::string(100 * 1024, 'b');
  // The same text fails alone and succeeds with a base, so the outcome must depend on both
  // arguments.
  EXPECT_FALSE(parse(relative));
  EXPECT_EQ(parse(relative, &*base)->href(), "http://base.example/dir/" + relative);
}

TEST(Url, RelativeInputWithoutUsableBaseFails) {
  EXPECT_FALSE(parse("/path"));
  // A base given as text is parsed too, and when that fails the whole parse fails.
  EXPECT_FALSE(parse("/path", std::string_view("not a url")));
  auto base = parse("https://example.com/dir/");
  ASSERT_TRUE(base);
  // This form takes a pointer to a Url already parsed; &*base gets it from the optional. The base
  // path ends in a slash, so its last segment is empty and "dir" is kept.
  auto resolved = parse("page?x=1", &*base);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->href(), "https://example.com/dir/page?x=1");
}

// ---------------------------------------------------------------------------------------------
// application/x-www-form-urlencoded.

struct FormParseCase {
  // The encoded text: what is parsed in one test and the expected output in the other.
  const char* input;
  FormPairs pairs;
};

TEST(FormUrlencoded, ParsesPairs) {
  // "&&a&=&b=&" splits at "&" into six pieces, three of them empty and dropped; the lone "="
  // remains as a pair with empty name and value. A piece is cut at its first "=", so "a=b=c" has
  // the value "b=c". "+" turns into a space before escapes are decoded, which is why %2B still
  // yields a plus. A leading "?" is not stripped, so callers must pass the query without it.
  const FormParseCase cases[] = {
      {"", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a+b=c+d", {{"a b", "c d"}}},
      {"%41%42=%e2%82%AC", {{"AB", "\xE2\x82\xAC"}}},
      {"%2B=%20%26%3D", {{"+", " &="}}},
      {"a=%zz&b=%4&c=%", {{"a", "%zz"}, {"b", "%4"}, {"c", "%"}}},  // invalid escapes stay
      {"&&a&=&b=&", {{"a", ""}, {"", ""}, {"b", ""}}},              // empty pieces skipped
      {"a=b=c", {{"a", "b=c"}}},
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
      {"x=%ff&y=%C3", {{"x", "\xEF\xBF\xBD"}, {"y", "\xEF\xBF\xBD"}}},
      {"\xC3\xA9=\xC3\xBC", {{"\xC3\xA9", "\xC3\xBC"}}},
      {"?a=1", {{"?a", "1"}}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(parse_form_urlencoded(test.input), test.pairs) << test.input;
  }
}

TEST(FormUrlencoded, SerializesPairs) {
  // No pairs give "", while one pair of empty strings gives "=". A space is written as "+", so a
  // real plus has to become %2B. The byte FF is written as U+FFFD and would read back as three
  // other bytes, so that row is left out of the round trip.
  const FormParseCase cases[] = {
      {"", {}},
      {"q=a+b", {{"q", "a b"}}},
      {"select=id%2Cname", {{"select", "id,name"}}},
      {"k=*-._%7E%21%27%28%29", {{"k", "*-._~!'()"}}},
      {"=", {{"", ""}}},
      {"a=1&b=", {{"a", "1"}, {"b", ""}}},
      {"%2B=%26%3D%25", {{"+", "&=%"}}},
      {"%E2%82%AC=%C3%A9", {{"\xE2\x82\xAC", "\xC3\xA9"}}},
      {"x=%EF%BF%BD", {{"x", "\xFF"}}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(serialize_form_urlencoded(test.pairs), test.input) << test.input;
    // What is written reads back as the same pairs (when they were valid UTF-8).
    if (std::string(test.input) != "x=%EF%BF%BD") {
      EXPECT_EQ(parse_form_urlencoded(test.input), test.pairs) << test.input;
    }
  }
}

TEST(FormUrlencoded, PercentDecodeKeepsInvalidEscapesAndPlus) {
  // A "%" without two hex digits after it is kept alone and reading resumes at the very next byte,
  // so "%%41" gives "%A". The result is raw bytes and may hold a zero or invalid UTF-8; the last
  // value needs its explicit length of 2, since a plain literal would end at the zero.
  const std::pair<const char*, std::string> cases[] = {
      {"%41%62", "Ab"}, {"a+b", "a+b"}, {"%4", "%4"},
      {"%zz%", "%zz%"}, {"%%41", "%A"}, {"%ff%00", std::string("\xFF\0", 2)},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(percent_decode(input), expected) << input;
  }
}

}  // namespace
}  // namespace qv::url
