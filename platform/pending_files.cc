#include "platform/pending_files.h"

#include <limits.h>
#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace quillox {

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A job writes at most its output and its error file at once, and a save
// its settings file: a few slots are plenty.
constexpr int kSlots = 16;

enum SlotState : int { kFree = 0, kCopying = 1, kPublished = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

Slot slots[kSlots];

int failure_status = 2;
OnTermination termination_rule = OnTermination::kFailWhileWriting;
// "program: <signal description>\n" for each signal, made at installation
// (strsignal is not safe inside a handler).
std::string termination_lines[sizeof(kTerminationSignals) / sizeof(int)];

extern "C" void OnTerminationSignal(int signal_number) {
  const int saved_errno = errno;
  bool writing = false;
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) != kPublished) continue;
    writing = true;
    ::unlink(slot.path);
  }
  if (writing || termination_rule == OnTermination::kAlwaysFail) {
    for (size_t i = 0; i < sizeof(kTerminationSignals) / sizeof(int); ++i) {
      if (kTerminationSignals[i] != signal_number) continue;
      const std::string& line = termination_lines[i];
      if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
        // Nothing more can be said.
      }
    }
    ::_exit(failure_status);
  }
  // Not in a run: the signal ends the process as it would have.
  ::signal(signal_number, SIG_DFL);
  errno = saved_errno;
  ::raise(signal_number);
}

}  // namespace

void RemovePendingFilesOnTermination(const char* program, int status, OnTermination rule) {
  failure_status = status;
  termination_rule = rule;
  for (size_t i = 0; i < sizeof(kTerminationSignals) / sizeof(int); ++i) {
    const int signal_number = kTerminationSignals[i];
    termination_lines[i] = std::string(program) + ": " + ::strsignal(signal_number) + "\n";
    struct sigaction old_action {};
    ::sigaction(signal_number, nullptr, &old_action);
    if (old_action.sa_handler == SIG_IGN) continue;  // started under nohup
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    ::sigemptyset(&action.sa_mask);
    for (const int other : kTerminationSignals) ::sigaddset(&action.sa_mask, other);
    ::sigaction(signal_number, &action, nullptr);
  }
}

int RememberPendingFile(const char* path) {
  const size_t length = ::strlen(path);
  if (length >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kCopying, std::memory_order_acq_rel)) {
      continue;
    }
    ::memcpy(slots[i].path, path, length + 1);
    slots[i].state.store(kPublished, std::memory_order_release);
    return i;
  }
  return -1;
}

void ForgetPendingFile(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  slots[slot].state.store(kFree, std::memory_order_release);
}

TerminationSignalsHeld::TerminationSignalsHeld() {
  sigset_t held;
  ::sigemptyset(&held);
  for (const int signal_number : kTerminationSignals) ::sigaddset(&held, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &held, &old_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace quillox
