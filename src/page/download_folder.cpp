/*
 * Reduces a suggested download name to a plain base name, finds a free path for it and picks the
 * folder it goes into. Cleaning runs in a fixed order: the text is made valid UTF-8 first, because
 * the helpers that drop controls and cut by length step through it by lead and continuation bytes.
 * The numbering for taken names splits off the extension with the same helper as the length cut.
 * Folder choices are tried in turn, and each is created before it is returned.
 */
#include "page/download_folder.h"

#include <system_error>

#include "util/log.h"
#include "util/text.h"
#include "util/white_space.h"

namespace qv::page {
namespace {

bool is_trimmed(char c) { return c == '.' || c == ' '; }

// Length in bytes of the UTF-8 sequence that starts with `lead` (the text is known to be valid).
std::size_t sequence_length(unsigned char lead) {
  // The first byte alone gives the length: 0x41 is 1, 0xC3 is 2, 0xE2 is 3 and 0xF0 is 4.
  // Continuation bytes would be misjudged as 2, but valid text has none at the start of a
  // character.
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Drops control characters (C0, DEL and C1) from valid UTF-8.
std::string without_controls(std::string_view text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = std::min(sequence_length(lead), text.size() - at);
    // C1 controls are U+0080 to U+009F, encoded as C2 80 to C2 9F; C2 A0, the no-break space, is
    // kept.
    bool c1 = length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (!(lead < 0x20 || lead == 0x7F || c1)) kept.append(text.substr(at, length));
    at += length;
  }
  return kept;
}

// The longest prefix of valid UTF-8 `text` of at most `limit` bytes that ends on a character boundary.
std::string_view cut_at(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte left out. If it continues a character, the cut falls inside that
  // character, so it moves back: with limit 240 and a three-byte character starting at 239, end
  // becomes 239.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string_view trimmed(std::string_view text) {
  // Repeats until a pass changes nothing, because removing dots can uncover white space that only
  // trim_white_space takes off.
  for (;;) {
    std::string_view before = text;
    text = trim_white_space(text);
    while (!text.empty() && is_trimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_trimmed(text.back())) text.remove_suffix(1);
    if (text == before) return text;
  }
}

// Splits at the last dot: ("archive.tar", ".gz"); no dot: (name, "").
std::pair<std::string, std::string> split_extension(const std::string& name) {
  auto dot = name.rfind('.');
  // A dot in first place starts no extension, so ".gz" is all stem.
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

Status make_folder(const std::filesystem::path& folder) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) return error(failure.message());
  if (!std::filesystem::is_directory(folder, failure)) return error("not a folder");
  return ok_status();
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  std::string text(suggested);
  if (!is_valid_utf8(text)) {
    // Each non-ASCII byte becomes one underscore, so the Latin-1 bytes of "café.txt" turn into
    // "caf_.txt".
    for (char& c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '_';
    }
  }
  // Both separators count on every system: "a\b/c.txt" gives "c.txt", and a name ending in a slash
  // leaves nothing and becomes "download".
  auto slash = text.find_last_of("/\\");
  if (slash != std::string::npos) text.erase(0, slash + 1);
  std::string name(trimmed(without_controls(text)));
  if (name.empty()) return "download";
  if (name.size() <= kDownloadNameLimit) return name;
  auto [stem, extension] = split_extension(name);
  // An ending of more than 16 bytes, dot included, is dropped and not kept as an extension.
  // Otherwise the stem makes room: 300 bytes plus ".pdf" is cut to 236 plus 4, exactly 240.
  if (extension.size() > 16) extension.clear();
  std::string cut(trimmed(cut_at(stem, kDownloadNameLimit - extension.size())));
  return cut.empty() ? std::string(cut_at(name, kDownloadNameLimit)) : cut + extension;
}

std::filesystem::path free_download_path(const std::filesystem::path& folder, const std::string& name,
                                         const std::function<bool(const std::filesystem::path&)>& taken) {
  std::filesystem::path candidate = folder / name;
  auto [stem, extension] = split_extension(name);
  // After this many the engine, which never overwrites, refuses the last candidate if it is taken too.
  constexpr std::uint64_t kLastNumber = 9999;
  // If "report.pdf" is taken, "report (1).pdf" is tried next. The longest suffix, " (9999)", adds
  // 7 bytes, so a 240-byte name grows to 247 and still fits the 255 that file systems allow.
  for (std::uint64_t n = 1; n <= kLastNumber && taken(candidate); ++n) {
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
  }
  return candidate;
}

Result<std::filesystem::path> download_folder(const FolderChoice& choice) {
  // A setting that cannot be used is logged and control falls through to the defaults, so a bad
  // choice does not stop the download.
  if (choice.setting) {
    std::filesystem::path chosen(*choice.setting);
    if (!chosen.is_absolute()) {
      log_line("[DOWNLOAD] ignoring a download folder that is not absolute: " + cut_for_quote(*choice.setting));
    } else if (auto made = make_folder(chosen); !made) {
      log_line("[DOWNLOAD] could not use the download folder " + cut_for_quote(*choice.setting) +
               "; saving to the default");
    } else {
      return chosen;
    }
  }
  std::optional<std::filesystem::path> fallback = choice.system;
  if ((!fallback || !fallback->is_absolute()) && choice.home) fallback = *choice.home / "Downloads";
  // Catches a relative home folder as well, since "Downloads" appended to it is still relative.
  if (!fallback || !fallback->is_absolute()) return error("no download folder is known");
  if (auto made = make_folder(*fallback); !made) return error(made.error());
  return *fallback;
}

}  // namespace qv::page
