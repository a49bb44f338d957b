#pragma once

// URLs as the WHATWG URL standard parses and writes them.
//
//   auto url = qv::url::parse("HTTP://Example.COM:80/a/../b?q#f");
//   url->href()  == "http://example.com/b?q#f"
//   url->origin() == "http://example.com"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/url/form_urlencoded.h"

namespace qv::url {

// A parsed URL. Every text field holds its component already percent-encoded, exactly as it is
// written in the serialisation; the host holds its serialisation too (IPv6 with brackets).
struct Url {
  std::string scheme;  // lower-case, without ":"
  std::string username;
  std::string password;
  // Null: no authority ("mailto:x", "non-special:/p"); empty: an empty host ("file:///p").
  std::optional<std::string> host;
  // Null when absent or equal to the scheme's default port.
  std::optional<std::uint16_t> port;
  // The path segments; for an opaque path ("mailto:x", "data:..."), exactly one item.
  std::vector<std::string> path;
  bool opaque_path = false;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  // The serialisation.
  std::string href() const;
  // The getters of the URL interface: "https:", "example.com:8080", "example.com", "8080",
  // "/a/b", "?q" (empty when the query is null or empty), "#f" (likewise).
  std::string protocol() const;
  std::string host_serialized() const;
  std::string hostname() const;
  std::string port_string() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;
  // The serialised origin: "https://example.com:8080" for http(s), ws(s) and ftp URLs (and for a
  // blob: URL whose path is such an http(s) URL); "null" for every other (opaque) origin.
  std::string origin() const;

  // Whether the scheme is one of the special ones: ftp, file, http, https, ws, wss.
  bool is_special() const;
};

// The default port of a special scheme, or nothing (file and non-special schemes).
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Parses `input` (UTF-8; malformed sequences read as U+FFFD), relative to `base` when given.
// Nothing when the input is not a valid URL.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
// Same, with the base given as text; nothing when the base itself does not parse.
std::optional<Url> parse(std::string_view input, std::string_view base);

}  // namespace qv::url
