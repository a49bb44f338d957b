// What the browser does with an address by its scheme: web and "about" addresses load in a tab,
// addresses meant for other programs (mail, telephone, ...) go to the system, every other scheme is
// refused. The navigation policy decides every load of a tab's web view by these lists, and typed text
// is read as an address of another scheme only when it names one of the schemes known here.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell.h"

namespace qv::browser {

enum class SchemeUse {
  Load,    // http, https, about
  System,  // handed to the program the system keeps for it
  Refuse,
};

// The use of a lower-case scheme (as the URL parser gives it).
SchemeUse scheme_use(std::string_view scheme);

// Whether a text beginning "<scheme>:" is an address even without "//" after the colon: the schemes the
// browser loads or hands on, and those of addresses it refuses by name (file, ftp, data, blob,
// view-source, ...). Any other word before a colon ("site:example.com", "user:pass@host") is not read
// as a scheme.
bool is_known_scheme(std::string_view scheme);

// Opens an address with the system's program for its scheme, on the blocking pool; a failure is one
// stderr line.
void open_with_system(platform::Shell& shell, std::string address);

}  // namespace qv::browser
