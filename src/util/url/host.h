#pragma once

// Host parsing for the URL parser: domains, IPv4 and IPv6 addresses, opaque hosts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::url {

// Parses the host text of an authority and answers the host's serialisation: a lower-case ASCII
// domain, a dotted IPv4 address, a bracketed compressed IPv6 address ("[::1]"), or, for hosts of
// non-special schemes (`is_opaque`), the percent-encoded text as written. Nothing when the host is
// invalid. `input` must not be empty unless `is_opaque`.
std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque);

// The 32-bit address of an IPv4 host text ("1.2.3.4", "0x7f.1", "2130706433"), or nothing.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

using Ipv6Address = std::array<std::uint16_t, 8>;
// The address inside the brackets of an IPv6 host, or nothing.
std::optional<Ipv6Address> parse_ipv6(std::u32string_view input);
// The compressed form without brackets: "2001:db8::1".
std::string serialize_ipv6(const Ipv6Address& address);

// The ASCII form of a (percent-decoded, UTF-8) domain, by UTS #46 with the URL standard's options:
// lower-cased, mapped and NFC-normalised, non-ASCII labels as Punycode ("xn--..."). Nothing when
// the domain is not a valid IDNA domain, comes out empty, or holds a code point that no domain may
// hold.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace qv::url
