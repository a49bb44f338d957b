#include "util/fatal_signals.h"

#include <execinfo.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace qv {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int kMaxFrames = 48;

struct sigaction previous_actions[NSIG];
std::atomic<bool> reporting{false};

// Everything below runs inside the signal handler: only async-signal-safe calls, no allocation.
void write_text(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

void write_number(long value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* at = end;
  *--at = '\0';
  bool negative = value < 0;
  unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (negative) *--at = '-';
  write_text(at);
}

const char* signal_name(int signal_number) {
  switch (signal_number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "signal";
  }
}

void write_report(int signal_number, const siginfo_t* info) {
  char thread_name[17] = {};
  ::prctl(PR_GET_NAME, thread_name, 0, 0, 0);
  write_text("quorvane: fatal ");
  write_text(signal_name(signal_number));
  write_text(" in thread ");
  write_number(static_cast<long>(::syscall(SYS_gettid)));
  write_text(" \"");
  write_text(thread_name);
  write_text("\"");
  if (signal_number == SIGSEGV || signal_number == SIGBUS) {
    write_text(" at address 0x");
    char hex[2 * sizeof(void*) + 1];
    auto address = reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr);
    for (int i = static_cast<int>(sizeof hex) - 2; i >= 0; --i) {
      hex[i] = "0123456789abcdef"[address & 0xf];
      address >>= 4;
    }
    hex[sizeof hex - 1] = '\0';
    write_text(hex);
  }
  write_text("\nquorvane: stack of the crashing thread:\n");
  void* frames[kMaxFrames];
  int count = ::backtrace(frames, kMaxFrames);
  ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
  write_text("quorvane: end of stack\n");
}

bool is_handler(const struct sigaction& action) {
  if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

void on_fatal_signal(int signal_number, siginfo_t* info, void* context) {
  // A second fault while reporting (or in another thread at the same time) goes straight to the
  // default action: the first report is the one that matters.
  if (!reporting.exchange(true)) {
    write_report(signal_number, info);
    const struct sigaction& previous = previous_actions[signal_number];
    if (is_handler(previous)) {
      if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal_number, info, context);
      } else {
        previous.sa_handler(signal_number);
      }
    }
  }
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  // A fault raised by an instruction happens again when the handler returns, now with the default
  // action: the process dies at the faulting instruction and its core shows it. A signal sent or
  // raised (abort, a trap from a failed assertion) has to be raised again.
  bool from_instruction = info != nullptr && info->si_code > 0 && signal_number != SIGABRT && signal_number != SIGTRAP;
  if (!from_instruction) {
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal_number);
  }
}

}  // namespace

void install_fatal_signal_reporter() {
  // The first call of backtrace loads the unwinder, which may allocate: do it now, not in the handler.
  void* warm_up[1];
  ::backtrace(warm_up, 1);

  // The report runs on a stack of its own, so a stack overflow can still be reported.
  static char alternate_stack[64 * 1024];
  stack_t stack = {};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  ::sigaltstack(&stack, nullptr);

  for (int signal_number : kFatalSignals) {
    struct sigaction action = {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, &previous_actions[signal_number]);
  }
}

}  // namespace qv
