#pragma once
// The termination signals held for as long as it lives: from before the first byte of a backup or a record
// is written until the file is whole again. A signal that arrived meanwhile is handed back by Release; one
// that is never released for (the run fails) is dropped by the run, which ends at once all the same (the
// process still ends of it afterwards).
#include "platform/host/held_signals.h"

namespace tolvex::nme {

class SignalHold {
 public:
  explicit SignalHold(platform::TerminationSignals& signals) : signals_(signals) { signals_.Hold(); }
  ~SignalHold() {
    if (held_) signals_.Release();
  }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
  // The signal that arrived while held, 0 when none.
  int Release() {
    held_ = false;
    return signals_.Release();
  }

 private:
  platform::TerminationSignals& signals_;
  bool held_ = true;
};

}  // namespace tolvex::nme
