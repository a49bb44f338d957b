/*
 * Crashes child processes on purpose and checks both what the fatal signal reporter prints and
 * which signal ends the process. A table row joins a way to crash with the expected signal and a
 * pattern for standard error, and one parameterised death test runs the rows. Some rows add
 * another handler before or after the reporter's, because both must get their turn without
 * changing how the process dies.
 */
#include "util/fatal_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {
namespace {

// Calls write() directly because it runs inside signal handlers, where stdio could deadlock on a
// lock the interrupted code holds. The variable only silences the warning about an ignored result.
void say(const char* text) { [[maybe_unused]] auto written = ::write(STDERR_FILENO, text, std::strlen(text)); }

void write_through_null() {
  // The inner volatile keeps the store from being removed; the outer one keeps the compiler from
  // assuming the pointer is null and compiling the fault away.
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

// Filled by sigaction when engine_handler is installed. It is global because a signal handler gets
// no argument of its own to carry it.
struct sigaction engine_previous;

void engine_handler(int signal_number, siginfo_t* info, void* context) {
  // As the web engine does with a fault it does not claim: hand it to the handler it found.
  say("engine handler passes it on\n");
  // The three-argument form fits only a handler installed with SA_SIGINFO. Passing info and
  // context on unchanged lets the reporter describe the original fault.
  engine_previous.sa_sigaction(signal_number, info, context);
}

void earlier_handler(int) { say("earlier handler ran\n"); }

struct CrashCase {
  const char* name;
  // Runs only in the child process, so the handlers it installs never reach the test program.
  void (*crash)();
  int signal_number;
  const char* stderr_pattern;
};

const CrashCase kCrashCases[] = {
    {"fault at an instruction",
     [] {
       install_fatal_signal_reporter();
       write_through_null();
     },
     SIGSEGV,
     "quorvane: fatal SIGSEGV in thread [0-9]+ .* at address 0x0+\n.*stack of the crashing thread.*end of stack"},
    {"abort",
     [] {
       install_fatal_signal_reporter();
       std::abort();
     },
     SIGABRT, "quorvane: fatal SIGABRT in thread .*end of stack"},
    {"trap of a failed assertion",
     [] {
       install_fatal_signal_reporter();
       std::raise(SIGTRAP);
     },
     SIGTRAP, "quorvane: fatal SIGTRAP .*end of stack"},
    {"a handler installed before ours still runs, after the report",
     [] {
       // This handler returns instead of ending the process, so the child must still die of
       // SIGSEGV after it has run.
       std::signal(SIGSEGV, earlier_handler);
       install_fatal_signal_reporter();
       write_through_null();
     },
     SIGSEGV, "fatal SIGSEGV.*end of stack\nearlier handler ran"},
    {"a handler installed after ours that passes the fault on",
     [] {
       install_fatal_signal_reporter();
       struct sigaction engine = {};
       engine.sa_sigaction = engine_handler;
       engine.sa_flags = SA_SIGINFO;
       sigemptyset(&engine.sa_mask);
       ::sigaction(SIGSEGV, &engine, &engine_previous);
       write_through_null();
     },
     SIGSEGV, "engine handler passes it on\nquorvane: fatal SIGSEGV.*end of stack"},
};

// The case's name, where gtest would print its bytes.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class FatalSignals : public testing::TestWithParam<CrashCase> {};

TEST_P(FatalSignals, ReportTheCrashingStackThenDieOfTheSameSignal) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer keeps fatal signals for itself";
#else
  // This style starts the test program afresh for the child instead of carrying on from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const CrashCase& crash_case = GetParam();
  EXPECT_EXIT(crash_case.crash(), testing::KilledBySignal(crash_case.signal_number), crash_case.stderr_pattern)
      << crash_case.name;
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, FatalSignals, testing::ValuesIn(kCrashCases),
                         [](const testing::TestParamInfo<CrashCase>& case_info) {
                           // "a handler installed" -> "AHandlerInstalled"
                           std::string name;
                           // gtest takes only letters, digits and underscores in these names.
                           // Other characters are dropped and raise this flag, so ", " between two
                           // words still starts just one new word.
                           bool word_start = true;
                           for (const char* at = case_info.param.name; *at; ++at) {
                             if (!std::isalnum(static_cast<unsigned char>(*at))) {
                               word_start = true;
                               continue;
                             }
                             name += word_start ? static_cast<char>(std::toupper(*at)) : *at;
                             word_start = false;
                           }
                           return name;
                         });

}  // namespace
}  // namespace qv
