#include "page/save_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "browser/browser_state.h"
#include "page/find_engine.h"
#include "page/page_source.h"
#include "platform/file_dialog.h"
#include "store/settings.h"
#include "store/store.h"
#include "util/text.h"
#include "util/white_space.h"

namespace qv::page {
namespace {

constexpr std::size_t kFileNameChars = 80;

bool replaced_by_space(char32_t c) {
  switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'/':
    case U'\\':
    case U'|':
    case U'?':
    case U'*': return true;
    default: return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
  }
}

// Replaces each forbidden or control character by one space. Malformed bytes stay as they are.
std::string blank_forbidden(std::string_view title) {
  std::string out;
  out.reserve(title.size());
  for (std::size_t i = 0; i < title.size();) {
    auto byte = static_cast<unsigned char>(title[i]);
    if (byte < 0x80) {
      out += replaced_by_space(byte) ? ' ' : title[i];
      ++i;
      continue;
    }
    // U+0080..U+009F are the two-byte sequences C2 80..C2 9F.
    if (byte == 0xC2 && i + 1 < title.size()) {
      auto next = static_cast<unsigned char>(title[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        out += ' ';
        i += 2;
        continue;
      }
    }
    out += title[i];
    ++i;
  }
  return out;
}

std::string_view drop_trailing_stops(std::string_view text) {
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

// The current file-creation mask, read without changing it.
mode_t creation_mask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

std::string system_error(int number) { return std::strerror(number); }

}  // namespace

std::string page_file_name(std::string_view title) {
  std::string blanked = blank_forbidden(title);
  std::string_view text = trim_white_space(blanked);
  text = trim_white_space(drop_trailing_stops(text));
  std::string kept = take_chars(text, kFileNameChars);
  std::string_view name = trim_white_space(drop_trailing_stops(kept));
  return (name.empty() ? std::string("saved page") : std::string(name)) + ".html";
}

Status write_whole_file(const std::filesystem::path& target, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::path file = target;
  if (std::filesystem::is_symlink(file, ec)) {
    auto resolved = std::filesystem::canonical(file, ec);
    if (!ec) file = resolved;
  }
  std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  mode_t mode = 0666 & ~creation_mask();
  struct stat existing {};
  if (::stat(file.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return error(system_error(EISDIR));
    mode = existing.st_mode & 07777;
  }

  std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return error(system_error(errno));
  auto fail = [&](int number) {
    ::close(fd);
    ::unlink(pattern.c_str());
    return error(system_error(number));
  };
  if (::fchmod(fd, mode) != 0) return fail(errno);
  for (std::size_t written = 0; written < bytes.size();) {
    ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (step < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<std::size_t>(step);
  }
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    int number = errno;
    ::unlink(pattern.c_str());
    return error(system_error(number));
  }
  if (::rename(pattern.c_str(), file.c_str()) != 0) {
    int number = errno;
    ::unlink(pattern.c_str());
    return error(system_error(number));
  }
  return ok_status();
}

Result<Json> save_page(platform::Shell& shell, std::string_view window_label) {
  auto document = capture_page_source(shell, window_label);
  if (!document) return error(document.error());

  auto& state = shell.state<browser::BrowserState>();
  std::string title = state.windows.with([&](std::vector<browser::BrowserWindow>& windows) -> std::string {
    const browser::BrowserWindow& record = browser::window_record(windows, window_label);
    if (!record.active_tab) return "";
    for (const auto& tab : record.tabs) {
      if (tab.id == *record.active_tab) return tab.title;
    }
    return "";
  });

  platform::FileDialogRequest request;
  request.mode = platform::FileDialogRequest::Mode::Save;
  request.filter_name = "Web page";
  request.extensions = {"html", "htm"};
  request.proposed_name = page_file_name(title);
  if (auto folder = store::store_download_dir(shell.state<store::Store>()); folder && !folder->empty()) {
    request.folder = *folder;
  }
  auto chosen = platform::wait_for_file_dialog(shell, std::move(request));
  if (!chosen) return error(chosen.error());
  const std::optional<std::string>& path = *chosen;
  if (!path) return Json(nullptr);
  if (auto written = write_whole_file(*path, *document); !written) return error(written.error());
  return Json(*path);
}

}  // namespace qv::page
