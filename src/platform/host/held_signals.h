#pragma once
// The signals that end a program from outside (SIGHUP, SIGINT, SIGTERM), held back while a file is being
// written, so that none of them can stop the program half-way through a record. One that arrives meanwhile
// waits, and the writer acts on it once the file is whole.
#include <signal.h>

namespace tolvex::platform {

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
  virtual int Arrived() { return 0; }
};

// The real thing, with the process's signal mask.
class HeldSignals final : public TerminationSignals {
 public:
  HeldSignals() = default;
  ~HeldSignals() override;
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  void Hold() override;
  int Release() override;
  int Arrived() override;

 private:
  bool held_ = false;
  sigset_t previousMask_{};  // the mask before Hold
};

// A write beyond the file size limit (ulimit -f) then fails with an error instead of ending the program.
void IgnoreFileSizeSignal();

}  // namespace tolvex::platform
