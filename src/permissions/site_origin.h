// The origin a site decision belongs to: scheme, host and port of a web address, reduced to the forms
// that can hold a decision. Its text is the key of the stored decisions and what the chrome sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::permissions {

struct SiteOrigin {
  std::string scheme;                 // "http" or "https"
  std::string host;                   // never empty, ASCII lower case; IPv6 in brackets
  std::optional<std::uint16_t> port;  // none for the scheme's default port

  // "https://example.com" or "http://127.0.0.1:8080".
  std::string text() const;
  bool operator==(const SiteOrigin&) const = default;
};

// The origin of an absolute http or https address (user name, password, path, query and fragment
// dropped), or none: a text that is no absolute address, another scheme ("about:blank", "file:",
// "ftp:", the browser's own addresses), or an address without a host or with a host longer than DNS
// allows (253 bytes).
//   "HTTPS://User:pw@Example.COM:443/a?b#c" -> https://example.com
//   "http://[::1]:8080/"                    -> http://[::1]:8080
std::optional<SiteOrigin> parse_site_origin(std::string_view address);

}  // namespace qv::permissions
