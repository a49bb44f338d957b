// Per-user registration of the link scheme: a desktop entry that starts this program with the link,
// and the default handler for "x-scheme-handler/<scheme>" in mimeapps.list. Written directly, never
// through a shell.
#pragma once

#include <filesystem>
#include <string>

#include "util/result.h"

namespace qv::platform {

struct LinkSchemeRegistration {
  std::string scheme;          // "quorvane"
  std::string application_id;  // the desktop entry is "<application_id>.desktop"
  std::string product_name;
  std::filesystem::path executable;
  std::filesystem::path data_home;    // the entry goes to <data_home>/applications
  std::filesystem::path config_home;  // mimeapps.list lives here
};

// Writes what is missing or different; an error names what could not be written.
Status register_link_scheme(const LinkSchemeRegistration& registration);

// The Exec value for `executable` followed by %u, quoted by the Desktop Entry rules.
Result<std::string> desktop_exec_line(const std::filesystem::path& executable);

// mimeapps.list with `mime_type` mapped to `desktop_file` in [Default Applications]; every other
// line is kept as it was.
std::string with_default_handler(const std::string& mimeapps, const std::string& mime_type,
                                 const std::string& desktop_file);

// The path of the running executable.
std::filesystem::path current_executable();

}  // namespace qv::platform
