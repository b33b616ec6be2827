// The signals of a terminal run, read from a signalfd.
#include "platform/terminal/terminal_session.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/host/held_signals.h"

namespace tolvex::platform {

std::vector<int> SignalChannel::Terminating() { return TerminatingSignals(); }

std::vector<int> SignalChannel::Taken() {
  std::vector<int> signals = Terminating();
  signals.insert(signals.end(), {SIGTSTP, SIGCONT, SIGWINCH});
  return signals;
}

SignalChannel::SignalChannel() : signals_(Taken()) {
  // Blocked whatever their disposition, without asking for it: one that was ignored when we started is
  // dropped when it arrives (its disposition is never changed meanwhile), as if it had never been blocked.
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : signals_) sigaddset(&set, signal);
  if (sigprocmask(SIG_BLOCK, &set, &previousMask_) != 0)
    throw std::system_error(errno, std::generic_category(), "sigprocmask");
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
    throw std::system_error(error, std::generic_category(), "signalfd");
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &previousFileSizeAction_);
}

SignalChannel::~SignalChannel() {
  // The run is over: what is still pending is dropped, and the mask and the one disposition we set come
  // back. A signal that comes after this last read acts as it would once the program has ended.
  Take();
  close(fd_);
  sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  sigaction(SIGXFSZ, &previousFileSizeAction_, nullptr);
}

int SignalChannel::TakeTermination() {
  for (const int signal : Take())
    if (signal != SIGTSTP && signal != SIGCONT && signal != SIGWINCH) return signal;
  return 0;
}

std::vector<int> SignalChannel::Take() {
  std::vector<int> signals;
  signalfd_siginfo info{};
  while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    const auto signal = static_cast<int>(info.ssi_signo);
    // A continue and a size change only make us draw again, whatever the shell did with them.
    if (signal == SIGCONT || signal == SIGWINCH || !Ignored(signal)) signals.push_back(signal);
  }
  return signals;
}

}  // namespace tolvex::platform
