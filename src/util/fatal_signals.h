// A short report of a crash on stderr: on a fatal signal the crashing thread's stack is written as
// one block, then the process dies of the same signal as it would have without us (core dump
// included), so the run record stays "unclean".
#pragma once

namespace qv {

// Installs the reporter for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP. Call once, early
// in main, before any library installs handlers of its own: the web engine installs its SIGSEGV
// and SIGBUS handlers about a second after start and hands the faults it does not claim to the
// handler it found installed, which is this one. A handler found installed here is chained the
// same way: called after the report.
void install_fatal_signal_reporter();

}  // namespace qv
