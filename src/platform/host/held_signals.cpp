/*
 * Blocks signals that would end the program, then takes those that came and reports one, so that
 * the caller can finish its work first and end by that signal afterwards. The constructor fixes
 * the set, Hold blocks it, Waiting peeks, and Release takes what is pending before it restores the
 * mask.
 */
#include "platform/host/held_signals.h"

#include <sys/prctl.h>

#include <ctime>

namespace tolvex::platform {

std::vector<int> TerminatingSignals() {
  std::vector<int> signals = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
  // The real-time signals end a program too; those the C library keeps for itself lie below SIGRTMIN.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

std::vector<int> HeldSignals::HeldWhileWriting() {
  std::vector<int> signals = TerminatingSignals();
  signals.insert(signals.end(), kFaultSignals.begin(), kFaultSignals.end());
  return signals;
}

// With SA_SIGINFO set the handler is in sa_sigaction, so sa_handler means nothing then.
bool Ignored(int signal) {
  struct sigaction now {};
  return sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
}

HeldSignals::HeldSignals() {
  sigemptyset(&held_);
  for (const int number : signals_)
    if (!Ignored(number)) sigaddset(&held_, number);
}

HeldSignals::~HeldSignals() {
  if (holding_) Release();
}

void HeldSignals::Hold() {
  // A second Hold would save the already blocked mask as the previous one, and Release would then
  // leave the signals blocked.
  if (holding_) return;
  if (sigprocmask(SIG_BLOCK, &held_, &previousMask_) != 0) return;
  holding_ = true;
}

int HeldSignals::Release() {
  if (!holding_) return 0;
  holding_ = false;
  int arrived = 0;
  sigset_t pending;
  const sigset_t& previous = previousMask_;
  if (sigpending(&pending) == 0) {
    // With several pending, the order of signals_ decides which is reported, not the order of
    // arrival.
    for (const int number : signals_) {
      // A signal already held back by the caller before Hold stays pending for the caller.
      if (sigismember(&held_, number) != 1 || sigismember(&pending, number) != 1 || sigismember(&previous, number) == 1)
        continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, number);
      const timespec now{0, 0};
      // Taken while still blocked: restoring the mask first would deliver it and could end the
      // program here.
      if (sigtimedwait(&one, nullptr, &now) == number && arrived == 0) arrived = number;
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  // Keeps the first across several rounds, while the return value is this round's.
  if (arrived_ == 0) arrived_ = arrived;
  return arrived;
}

int HeldSignals::Waiting() {
  sigset_t pending;
  if (!holding_ || sigpending(&pending) != 0) return 0;
  for (const int number : signals_)
    if (sigismember(&held_, number) == 1 && sigismember(&pending, number) == 1 &&
        sigismember(&previousMask_, number) != 1)
      return number;
  return 0;
}

void EndBySignal(int signal) {
  // Keeps signals such as SIGQUIT from leaving a core dump.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  raise(signal);
}

// A write beyond the file size limit then fails with EFBIG instead of ending the program.
void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace tolvex::platform
