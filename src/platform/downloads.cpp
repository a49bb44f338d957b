/*
 * Turns an announced length into a usable byte count or nothing, and names the partial file. The
 * text form ends in the numeric one, which alone turns away zero.
 */
#include "platform/downloads.h"

#include <algorithm>

namespace qv::platform {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::uint64_t> announced_length(std::string_view header) {
  while (!header.empty() && is_blank(header.front())) header.remove_prefix(1);
  while (!header.empty() && is_blank(header.back())) header.remove_suffix(1);
  if (header.empty() || !std::all_of(header.begin(), header.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char digit : header) {
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    // Checked after each digit, so the value is at most 2^53 before the next multiplication by ten
    // and cannot overflow 64 bits, however long the header.
    if (value > kLargestAnnouncedLength) return std::nullopt;
  }
  return announced_length(value);
}

std::optional<std::uint64_t> announced_length(std::uint64_t engine_figure) {
  if (engine_figure == 0 || engine_figure > kLargestAnnouncedLength) return std::nullopt;
  return engine_figure;
}

std::filesystem::path partial_download_path(const std::filesystem::path& destination) {
  auto partial = destination;
  // Appends to the name without a separator: "a.zip" becomes "a.zip.wkdownload" in the same
  // folder.
  partial += ".wkdownload";
  return partial;
}

}  // namespace qv::platform
