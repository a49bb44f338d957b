// The chrome's built files, carried inside the executable as Brotli streams and served to the
// program's own web views under the application's origin.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "util/result.h"

namespace qv::context {

struct EmbeddedAsset {
  std::string_view path;      // absolute: "/index.html", "/assets/index-....js"
  const unsigned char* data;  // the Brotli stream
  std::size_t size;           // stored bytes
  std::size_t raw_size;       // bytes once decompressed
};

// The table, sorted by path (generated at build time).
std::span<const EmbeddedAsset> embedded_assets();
// The SHA-256 digest of the chrome's script, in content-security-policy source form ('sha256-...').
std::string_view embedded_script_digest();

const EmbeddedAsset* find_asset(std::string_view path);
Result<std::string> decompress_asset(const EmbeddedAsset& asset);

// The media type served for a path, by its extension.
std::string_view media_type_for(std::string_view path);

// The content security policy every chrome page is served with: its own files only, images also
// from the web (favicons, the account picture).
inline constexpr std::string_view kChromeContentSecurityPolicy =
    "default-src 'self'; img-src 'self' http: https: data:; connect-src 'self'";

struct AssetResponse {
  int status = 200;
  std::string media_type;
  std::string body;
};

// The answer to a request of a chrome web view for `path` on the application's origin. "/" serves
// "/index.html"; a query or fragment is ignored; a path not in the table answers 404.
AssetResponse serve_asset(std::string_view path);

}  // namespace qv::context
