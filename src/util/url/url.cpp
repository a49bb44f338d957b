// Serialisation, getters and origin of a parsed URL.

#include "util/url/url.h"

namespace qv::url {

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool Url::is_special() const {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    // A password alone is enough for the "@": an empty username with password "p" is written
    // ":p@".
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += host_serialized();
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    // Without this, a path starting with an empty segment would read back as an authority.
    out += "/.";
  }
  out += pathname();
  // An empty query still writes its "?" here, while search() returns nothing for it. The fragment
  // and hash() differ in the same way.
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::host_serialized() const {
  if (!host) return "";
  if (!port) return *host;
  return *host + ":" + std::to_string(*port);
}

std::string Url::hostname() const { return host.value_or(""); }

std::string Url::port_string() const { return port ? std::to_string(*port) : ""; }

std::string Url::pathname() const {
  if (opaque_path) return path.empty() ? "" : path[0];
  std::string out;
  // Each segment brings its own slash, so {"a", ""} gives "/a/" and an empty list gives "".
  for (const auto& segment : path) out += "/" + segment;
  return out;
}

std::string Url::search() const { return query && !query->empty() ? "?" + *query : ""; }

std::string Url::hash() const { return fragment && !fragment->empty() ? "#" + *fragment : ""; }

std::string Url::origin() const {
  if (scheme == "blob") {
    // A blob URL carries its creator's origin in its path.
    auto inner = parse(pathname());
    // Only http and https are let through, so the inner call cannot reach the blob branch again
    // and the recursion ends after one level.
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  // A file URL is special but is left out here, so its origin is "null". A default port is stored
  // as null and so does not show in the origin.
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp") {
    return scheme + "://" + host_serialized();
  }
  return "null";
}

}  // namespace qv::url
