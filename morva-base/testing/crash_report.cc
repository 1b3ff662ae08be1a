// Linked into every test program: a test that dies of a signal prints its stack to stderr before it dies, so that a
// crash seen once on a loaded machine can be found from the test's log alone (no core file is kept there). The
// frames name the binary and an offset; `addr2line -f -e BINARY OFFSET` turns them into functions.
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "morva-base/testing/sanitizers.h"

namespace {

constexpr std::array kSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The process's stderr as it was at start: a test that captures stderr (into a file it reads when done) must not
// swallow the report of the crash that ends it.
int report_fd = STDERR_FILENO;

// Only async-signal-safe calls from here on: write, backtrace_symbols_fd, raise.
void write_text(const char* text) {
  const ssize_t ignored = write(report_fd, text, std::strlen(text));
  (void)ignored;
}

// The signal's name from a fixed table: strsignal may take locale locks or allocate.
const char* signal_name(int signal_number) {
  switch (signal_number) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic exception)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (aborted)";
    default: return "(unknown)";
  }
}

void report_and_die(int signal_number) {
  write_text("\n*** the test process got signal ");
  write_text(signal_name(signal_number));
  write_text("; its stack:\n");
  std::array<void*, 64> frames{};
  const int count = backtrace(frames.data(), static_cast<int>(frames.size()));
  backtrace_symbols_fd(frames.data(), count, report_fd);
  // The handler was reset on entry: the signal raised again ends the process as it would have without us.
  raise(signal_number);
}

struct CrashReport {
  CrashReport() {
    // The sanitizers' own handlers report more than this one could and must stay in place.
    if (morva::base::testing::kAddressSanitized) return;
    if (const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 100); saved >= 0) report_fd = saved;
    // A stack of its own, so that a stack overflow is reported too.
    static std::array<char, 64 * 1024> alternate_stack;
    stack_t stack{};
    stack.ss_sp = alternate_stack.data();
    stack.ss_size = alternate_stack.size();
    sigaltstack(&stack, nullptr);
    // The first backtrace loads the unwinder, which allocates: done here, not inside the handler.
    std::array<void*, 4> warm{};
    (void)backtrace(warm.data(), static_cast<int>(warm.size()));
    struct sigaction action{};
    action.sa_handler = report_and_die;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : kSignals) sigaction(signal_number, &action, nullptr);
  }
};

const CrashReport installed;

}  // namespace
