/*
 * Answers chrome requests from the embedded table: serve_asset reduces the request to a plain
 * path, finds its entry, decompresses it afresh for each request and adds the media type.
 */
#include "context/assets.h"

#include <brotli/decode.h>

#include <algorithm>

namespace qv::context {

const EmbeddedAsset* find_asset(std::string_view path) {
  auto table = embedded_assets();
  // The binary search depends on the table being sorted by path in byte order. It yields the first
  // path not less than the key, which may be a different one, hence the equality test below.
  auto found = std::lower_bound(table.begin(), table.end(), path,
                                [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
  if (found == table.end() || found->path != path || found->data == nullptr) return nullptr;
  return &*found;
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string out(asset.raw_size, '\0');
  size_t size = out.size();
  // size goes in as the buffer's capacity and comes back as the bytes written; a stream shorter
  // than raw_size is therefore also an error.
  auto result = BrotliDecoderDecompress(asset.size, asset.data, &size, reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.raw_size) {
    return error("could not decompress " + std::string(asset.path));
  }
  return out;
}

std::string_view media_type_for(std::string_view path) {
  struct Entry {
    std::string_view extension, media_type;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& entry : kTypes) {
    // The comparison is case-sensitive and covers the whole ending, so ".woff" does not match a
    // ".woff2" file and the order of the entries does not matter.
    if (path.size() >= entry.extension.size() && path.ends_with(entry.extension)) return entry.media_type;
  }
  return "application/octet-stream";
}

AssetResponse serve_asset(std::string_view path) {
  // "/assets/a.js?v=2#top" becomes "/assets/a.js"; with neither mark present the whole path is
  // kept.
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedAsset* asset = find_asset(path);
  if (asset == nullptr) return AssetResponse{404, "text/plain; charset=utf-8", "not found"};
  auto body = decompress_asset(*asset);
  if (!body) return AssetResponse{500, "text/plain; charset=utf-8", body.error()};
  return AssetResponse{200, std::string(media_type_for(path)), std::move(*body)};
}

}  // namespace qv::context
