/*
 * Writes the active tab's page to a file the user chooses. save_page captures the document first,
 * then builds a proposed name from the tab's title, waits for the dialog and writes the captured
 * text. A page that cannot be captured therefore brings up no dialog, and changes made to the page
 * while the dialog is open do not reach the file.
 */
#include "page/save_page.h"

#include "browser/browser_state.h"
#include "page/find_engine.h"
#include "page/page_source.h"
#include "platform/file_dialog.h"
#include "store/settings.h"
#include "store/store.h"
#include "util/text.h"
#include "util/user_file.h"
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
      // C2 alone decides nothing: C2 85 is a control character and becomes one space, while C2 A9
      // falls through and both its bytes are copied.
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

}  // namespace

std::string page_file_name(std::string_view title) {
  std::string blanked = blank_forbidden(title);
  std::string_view text = trim_white_space(blanked);
  // Dropping the stops can lay bare white space in front of them, hence the second trim: "Report
  // ..." becomes "Report " and then "Report".
  text = trim_white_space(drop_trailing_stops(text));
  std::string kept = take_chars(text, kFileNameChars);
  // The cut can fall right behind a space or a full stop, so the end is cleaned again. The ending
  // is added after the cut, so a full name has 85 characters.
  std::string_view name = trim_white_space(drop_trailing_stops(kept));
  return (name.empty() ? std::string("saved page") : std::string(name)) + ".html";
}

Result<Json> save_page(const browser::BrowserParts& parts, std::string_view window_label) {
  platform::Shell& shell = parts.shell;
  auto document = capture_page_source(parts, window_label);
  if (!document) return error(document.error());

  auto& state = parts.state;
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
  // A folder that cannot be read or is empty is no failure; the dialog just gets no folder from
  // here.
  if (auto folder = store::store_download_dir(parts.store); folder && !folder->empty()) {
    request.folder = *folder;
  }
  auto chosen = platform::wait_for_file_dialog(shell, std::move(request));
  if (!chosen) return error(chosen.error());
  const std::optional<std::string>& path = *chosen;
  // Two layers: a failed result is a dialog that went wrong, an empty path inside a good result is
  // a cancel.
  if (!path) return Json(nullptr);
  if (auto written = write_whole_file(*path, *document); !written) return error(written.error());
  return Json(*path);
}

}  // namespace qv::page
