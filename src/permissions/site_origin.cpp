#include "permissions/site_origin.h"

#include "util/url/url.h"

namespace qv::permissions {
namespace {

// The longest host name DNS can resolve (RFC 1035), in its ASCII form: no site has a longer one.
constexpr std::size_t kMaxHostBytes = 253;

}  // namespace

std::string SiteOrigin::text() const {
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

std::optional<SiteOrigin> parse_site_origin(std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed) return std::nullopt;
  if (parsed->scheme != "http" && parsed->scheme != "https") return std::nullopt;
  if (!parsed->host || parsed->host->empty() || parsed->host->size() > kMaxHostBytes) return std::nullopt;
  std::string host = *parsed->host;
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return SiteOrigin{parsed->scheme, std::move(host), parsed->port};
}

}  // namespace qv::permissions
