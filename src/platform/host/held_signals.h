#pragma once
// The signals that end a program from outside (SIGHUP, SIGINT, SIGTERM, a CPU limit's SIGXCPU, a stray
// SIGUSR1 ...), held back while a file is being written, so that none of them can stop the program half-way
// through its records. One that arrives
// meanwhile waits, the writer finishes the file, and the program then ends of it (EndBySignal). One that was
// ignored when the program started (nohup, trap '' HUP) is never held: it stays ignored.
#include <signal.h>

#include <array>
#include <vector>

namespace tolvex::platform {

// Every signal that ends a program unless caught and that can be caught, the faults (SIGSEGV ...) aside:
// HUP, INT, QUIT, TERM and the rest whose default is to end the program, the real-time ones included.
std::vector<int> TerminatingSignals();

// The faults: what a wrong instruction, a bad memory access, a breakpoint, a refused system call or the
// program itself raises. Sent from outside (kill) they end a program as the others do.
inline constexpr std::array<int, 7> kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

class TerminationSignals {
 public:
  virtual ~TerminationSignals() = default;
  // From now on the signals wait instead of acting.
  virtual void Hold() = 0;
  // Lets them act again. The one that arrived while they were held (0 when none) is taken off the queue and
  // handed back instead of acting, so the caller decides when the program ends for it.
  virtual int Release() = 0;
  // Whether one arrived while they were held: its number (0 when none), left waiting for Release. Lets a
  // long piece of work that can still be given up (a backup) stop early.
  virtual int Waiting() { return 0; }
};

// The real thing, with the process's signal mask. It holds the faults too: one that another process sends
// waits as the others do, while a fault of the program's own is never held, since the kernel delivers a
// fault that the thread causing it blocks at once, by its default action (and abort() unblocks its own).
class HeldSignals final : public TerminationSignals {
 public:
  // Takes note of the signals ignored at this moment, which are to stay ignored: make it at the start.
  HeldSignals();
  ~HeldSignals() override;
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  void Hold() override;
  int Release() override;
  // The first signal that any Release took off the queue, 0 when none: the one the process is to end of,
  // also when the run dropped it.
  int Arrived() const { return arrived_; }
  int Waiting() override;

 private:
  static std::vector<int> HeldWhileWriting();

  std::vector<int> signals_ = HeldWhileWriting();
  sigset_t held_{};  // the signals Hold holds: those of signals_ not ignored at the start
  bool holding_ = false;
  sigset_t previousMask_{};  // the mask before Hold
  int arrived_ = 0;
};

// Whether `signal` is ignored now.
bool Ignored(int signal);

// Ends the process as `signal` ends a program that does not catch it, so that the parent sees it
// (WIFSIGNALED): its default action, unblocked, raised again. No core is left: the program has put
// everything away before. Returns only when the signal's default action does not end the process.
void EndBySignal(int signal);

// A write beyond the file size limit (ulimit -f) then fails with an error instead of ending the program.
void IgnoreFileSizeSignal();

}  // namespace tolvex::platform
