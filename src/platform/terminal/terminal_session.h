#pragma once
// The signals a terminal run answers, taken as data from a signalfd instead of in handlers, so that a
// wait in poll() wakes for them and nothing runs at an awkward moment. Blocked for the life of the object,
// with the previous mask put back afterwards. One that is ignored (nohup, trap '' HUP) stays ignored: it is
// dropped when it arrives.
#include <signal.h>
#include <termios.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvex::platform {

class SignalChannel {
 public:
  // Every signal that would end the program and can be caught: the run ends on it as on SIGTERM, and the
  // program then ends of it. The faults (kFaultSignals, held_signals.h) are not among them: blocking
  // those is not possible for the thread that causes them.
  static std::vector<int> Terminating();
  // Besides those: stop (TSTP), continue (CONT), size change (WINCH).
  static std::vector<int> Taken();

  SignalChannel();  // throws std::system_error; make it at the start, before anything is ignored
  ~SignalChannel();
  SignalChannel(const SignalChannel&) = delete;
  SignalChannel& operator=(const SignalChannel&) = delete;

  int Fd() const { return fd_; }
  // The signals that arrived since the last call and are not ignored, in order; never waits.
  std::vector<int> Take();
  // Of the signals that arrived since the last call, the first that ends a run (not a stop, a continue or
  // a size change), 0 when none; the others are dropped.
  int TakeTermination();

 private:
  int fd_ = -1;
  sigset_t previousMask_{};
  std::vector<int> signals_;
  // A write beyond the file size limit fails (EFBIG) instead of killing the run mid-update.
  struct sigaction previousFileSizeAction_ {};
};

// Why this terminal cannot run the program (standard input or output not a terminal, or too small), or
// nothing; `shell` then holds the terminal's modes as the shell left them, read once for the run.
std::optional<std::string> TerminalProblem(termios& shell);

}  // namespace tolvex::platform
