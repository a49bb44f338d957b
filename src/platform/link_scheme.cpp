/*
 * Makes this program the desktop's handler for a link scheme: first the desktop entry is written,
 * then the mimeapps.list line that names it. The text that needs care, the Exec value and the
 * edited list, comes from functions that touch no files. Each file is rewritten only when its
 * content would change, and the first failure returns at once, leaving later steps undone.
 */
#include "platform/link_scheme.h"

#include <sstream>
#include <vector>

#include "util/atomic_write.h"
#include "util/environment.h"

namespace qv::platform {

Result<std::string> desktop_exec_line(const std::filesystem::path& executable) {
  const std::string& path = executable.native();
  // A line break would end the Exec line early and turn the rest of the path into a line of its
  // own.
  if (path.empty() || path.find_first_of("\n\r") != std::string::npos) {
    return error("the program's path cannot be written into a desktop entry");
  }
  // Quoted argument: ", `, $ and \ take a backslash; then the value's own escapes double every
  // backslash, and % is written %%.
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  // For the path /opt/a$b the first pass gives "/opt/a\$b" and this one "/opt/a\\$b"; a backslash
  // in the path ends up as four.
  for (char c : quoted) {
    if (c == '\\') value += "\\\\";
    else if (c == '%') value += "%%";
    else value += c;
  }
  // Added after the doubling of %, so it remains a field code that the launcher replaces with the
  // link.
  return value + " %u";
}

std::string with_default_handler(const std::string& mimeapps, const std::string& mime_type,
                                 const std::string& desktop_file) {
  std::vector<std::string> lines;
  std::istringstream in(mimeapps);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string entry = mime_type + "=" + desktop_file;
  bool in_defaults = false;
  bool placed = false;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    bool header = !line.empty() && line.front() == '[';
    // The section ends without a line for this type, so the entry goes in before the next header
    // and still belongs to the section.
    if (header && in_defaults && !placed) {
      out.push_back(entry);
      placed = true;
    }
    if (header) in_defaults = line == "[Default Applications]";
    // The "=" in the prefix keeps longer type names from matching. The first match is replaced
    // where it stands; further ones are dropped.
    if (in_defaults && line.rfind(mime_type + "=", 0) == 0) {
      if (!placed) out.push_back(entry);
      placed = true;
      continue;
    }
    out.push_back(line);
  }
  if (!placed) {
    // At the end of the text an open section just takes the entry; otherwise a new one is started,
    // after a blank line if needed.
    if (!in_defaults) {
      if (!out.empty() && !out.back().empty()) out.emplace_back();
      out.emplace_back("[Default Applications]");
    }
    out.push_back(entry);
  }
  std::string text;
  for (const auto& line : out) text += line + "\n";
  return text;
}

Status register_link_scheme(const LinkSchemeRegistration& registration) {
  auto exec = desktop_exec_line(registration.executable);
  if (!exec) return error(exec.error());
  const std::string desktop_file = registration.application_id + ".desktop";
  const std::string mime_type = "x-scheme-handler/" + registration.scheme;
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + registration.product_name + "\nExec=" + *exec +
                      "\nIcon=" + registration.application_id + "\nTerminal=false\nCategories=Network;WebBrowser;\n" +
                      "MimeType=" + mime_type + ";\n";
  auto entry_path = registration.data_home / "applications" / desktop_file;
  // A file that could not be read has no value, which differs from the entry, so it is written.
  if (read_file(entry_path) != entry) {
    if (auto written = write_file_atomically(entry_path, entry); !written) return written;
  }
  auto list_path = registration.config_home / "mimeapps.list";
  std::string current = read_file(list_path).value_or("");
  std::string updated = with_default_handler(current, mime_type, desktop_file);
  if (updated != current) {
    if (auto written = write_file_atomically(list_path, updated); !written) return written;
  }
  return ok_status();
}

std::filesystem::path current_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // On failure the path is empty, which desktop_exec_line refuses.
  return ec ? std::filesystem::path() : path;
}

}  // namespace qv::platform
