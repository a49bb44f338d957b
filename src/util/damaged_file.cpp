/*
 * Reads profile files under a size limit and moves a damaged one aside before it is replaced.
 * FirstWriteCheck joins the two: under its lock it reads what is there, and a file that is
 * unreadable, oversized, not UTF-8 or refused by the callback is renamed.
 */
#include "util/damaged_file.h"

#include <cstdio>
#include <string>

#include "util/environment.h"
#include "util/text.h"
#include "util/time.h"

namespace qv {

std::optional<std::string> read_profile_file(const std::filesystem::path& path) {
  std::error_code failure;
  auto size = std::filesystem::file_size(path, failure);
  if (!failure && size > kMaxProfileFileBytes) return std::nullopt;
  auto text = read_file(path);
  if (text && text->size() > kMaxProfileFileBytes) return std::nullopt;  // grew while it was read
  return text;
}

bool path_exists(const std::filesystem::path& path) {
  // symlink_status does not follow links, so a dangling link still counts as present.
  std::error_code ec;
  auto status = std::filesystem::symlink_status(path, ec);
  return !ec && std::filesystem::exists(status);
}

Status keep_damaged_file_aside(const std::filesystem::path& file) {
  if (!path_exists(file)) return ok_status();
  auto ms = now_ms();
  std::filesystem::path aside;
  do {
    aside = file;
    aside += ".corrupt-" + std::to_string(ms++);
  } while (path_exists(aside));
  if (std::rename(file.c_str(), aside.c_str()) != 0) {
    return error("could not keep the unreadable " + file.string() + " aside");
  }
  return ok_status();
}

Status FirstWriteCheck::before_write(const std::filesystem::path& file) {
  std::lock_guard guard(lock_);
  // Only the last path that passed is remembered, so returning to an earlier one checks it again.
  if (!checked_.empty() && checked_ == file) return ok_status();
  if (path_exists(file)) {
    auto text = read_profile_file(file);
    bool readable = text && is_valid_utf8(*text) && readable_(*text);
    if (!readable) {
      if (auto kept = keep_damaged_file_aside(file); !kept) return kept;
    }
  }
  checked_ = file;
  return ok_status();
}

}  // namespace qv
