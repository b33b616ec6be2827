// The signals of a terminal run, read from a signalfd.
#include "platform/terminal/terminal_session.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tolvex::platform {

SignalChannel::SignalChannel() {
  sigset_t set;
  sigemptyset(&set);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaddset(&set, kSignals[i]);
    sigaction(kSignals[i], nullptr, &previousActions_[i]);
  }
  if (sigprocmask(SIG_BLOCK, &set, &previousMask_) != 0)
    throw std::system_error(errno, std::generic_category(), "sigprocmask");
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
    throw std::system_error(error, std::generic_category(), "signalfd");
  }
}

SignalChannel::~SignalChannel() {
  // The run is over: what is still pending is dropped, and curses' handlers make way for the old ones.
  // Ignoring the signals before unblocking them discards one that came in after the last read, so a run
  // that ended normally is not killed on its way out.
  Take();
  close(fd_);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal : kSignals) sigaction(signal, &ignore, nullptr);
  sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previousActions_[i], nullptr);
}

std::vector<int> SignalChannel::Take() {
  std::vector<int> signals;
  signalfd_siginfo info{};
  while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
    signals.push_back(static_cast<int>(info.ssi_signo));
  return signals;
}

}  // namespace tolvex::platform
