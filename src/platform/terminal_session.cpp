// The run on a real terminal: the checks before anything is touched, the signals, the front and the Pc,
// and the terminal given back on every way out with the final screen left on it.
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "platform/host_files.h"
#include "platform/terminal.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_front.h"
#include "platform/terminal_session.h"

namespace tolvex::platform {
namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone; there is no one left to tell
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void SayWhy(std::string_view why) {
  std::fflush(stdout);
  WriteAll(STDERR_FILENO, "tolvex: " + std::string(why) + "\n");
}

}  // namespace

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

std::optional<std::string> TerminalProblem() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0)
    return "standard input and standard output must be a terminal";
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return "cannot tell the size of the terminal";
  if (size.ws_col < kColumns || size.ws_row < 25)
    return "the terminal must be at least 80 columns by 25 rows; it has " + std::to_string(size.ws_col) +
           " by " + std::to_string(size.ws_row);
  return std::nullopt;
}

int RunInTerminal(int argc, char** argv, const std::function<int(Pc&, const std::string&)>& program) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  if (auto problem = TerminalProblem()) {
    SayWhy(*problem);
    return 2;
  }
  if (auto problem = TerminalTypeProblem()) {
    SayWhy(*problem);
    return 2;
  }
  std::setlocale(LC_ALL, "");
  try {
    SignalChannel signals;
    TerminalFront front(signals);
    PosixFileSystem files;
    Pc pc(front, files);
    const int status = program(pc, tail);
    front.Close();
    // The last screen stays on the terminal as the run left it, its bottom row left to the prompt.
    if (!front.Vanished()) {
      std::fflush(stdout);
      WriteAll(STDOUT_FILENO, ScreenAsText(pc.Screen(), pc.Screen().Rows() - 1, front.Display(), front.Utf8()));
    }
    return status;
  } catch (const TerminalUnusable& unusable) {
    SayWhy(unusable.what());
    return 2;
  } catch (const HostTermination& termination) {
    return termination.signal == 0 ? 1 : 128 + termination.signal;
  } catch (const std::exception& failure) {
    SayWhy(failure.what());
    return 1;
  } catch (...) {
    SayWhy("stopped by an unexpected failure");
    return 1;
  }
}

}  // namespace tolvex::platform
