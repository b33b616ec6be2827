#pragma once
// The signals a terminal run answers, taken as data from a signalfd instead of in handlers, so that a
// wait in poll() wakes for them and nothing runs at an awkward moment. Blocked for the life of the object,
// with the previous mask and dispositions put back afterwards.
#include <signal.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvex::platform {

class SignalChannel {
 public:
  // The signals taken: termination (TERM, HUP, INT), stop (TSTP), continue (CONT), size change (WINCH).
  static constexpr std::array<int, 6> kSignals = {SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};

  SignalChannel();  // throws std::system_error
  ~SignalChannel();
  SignalChannel(const SignalChannel&) = delete;
  SignalChannel& operator=(const SignalChannel&) = delete;

  int Fd() const { return fd_; }
  // The signals that arrived since the last call, in order; never waits.
  std::vector<int> Take();

 private:
  int fd_ = -1;
  sigset_t previousMask_{};
  std::array<struct sigaction, kSignals.size()> previousActions_{};
};

// Why this terminal cannot run the program (standard input or output not a terminal, or smaller than
// 80 x 25), or nothing.
std::optional<std::string> TerminalProblem();
// Why curses cannot drive the terminal type named by TERM (unknown, or without cursor addressing), or nothing.
std::optional<std::string> TerminalTypeProblem();

// Curses would not start on the terminal.
struct TerminalUnusable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tolvex::platform
