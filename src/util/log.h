// Diagnostics: one line each on the standard error stream, no levels, no log file.
#pragma once

#include <string_view>

namespace qv {

// Writes `line` and a line end to stderr in one write, so lines from several threads never mix.
void log_line(std::string_view line);

// Ends the process after one line on stderr: a broken internal condition (a missing managed object,
// a poisoned lock) is not recoverable, and no exit work runs, so the run record stays "unclean".
[[noreturn]] void fatal(std::string_view message);

}  // namespace qv
