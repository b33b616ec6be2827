#include "platform/terminal/terminal_port.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tolvex::platform {
namespace {

// Seconds on the monotonic clock, so that setting the time of day moves no deadline.
double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The terminal's modes set at once, in one call: the C library's tcsetattr reads them before and after
// (two calls more). Where its termios starts as the kernel's does, the kernel takes it as it is.
int SetModes(int fd, const termios& mode) {
#if defined(__linux__) && defined(TCSETS) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
  return ioctl(fd, TCSETS, &mode);
#else
  return tcsetattr(fd, TCSANOW, &mode);
#endif
}

// What a fault handler needs to give the terminal back, written before the raw mode is set and read only
// by the handler: no allocation, no locks.
struct FaultRestore {
  volatile sig_atomic_t armed = 0;
  int input = -1, output = -1;
  termios shell{};
  std::array<char, 256> leave{};
  std::size_t length = 0;
  std::array<struct sigaction, kFaultSignals.size()> previous{};
};
FaultRestore faultRestore;

void GiveBackOnFault(int signal, siginfo_t* info, void* context) {
  const auto index =
      static_cast<std::size_t>(std::find(kFaultSignals.begin(), kFaultSignals.end(), signal) - kFaultSignals.begin());
  struct sigaction previous {};
  if (index < kFaultSignals.size()) previous = faultRestore.previous[index];
  // Ignored when the program started and sent from outside (not a fault of ours): it stays ignored.
  const bool sentFromOutside = info != nullptr && info->si_code <= 0 && info->si_pid != getpid();
  // abort() in this process also gives a si_code below zero, but with our own pid, so it does not
  // count as sent from outside.
  if (sentFromOutside && (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) return;
  if (faultRestore.armed != 0) {
    // Cleared first, so that a different fault signal raised during the steps below does not start
    // them again.
    faultRestore.armed = 0;
    if (faultRestore.length > 0) {
      [[maybe_unused]] const ssize_t written =
          write(faultRestore.output, faultRestore.leave.data(), faultRestore.length);
    }
    tcsetattr(faultRestore.input, TCSANOW, &faultRestore.shell);
  }
  // Then the fault takes the course it had before: whoever handled it (a sanitizer's report), or the default.
  sigaction(signal, &previous, nullptr);
  // Called directly, the former handler gets the original info and context, which a fresh raise
  // would lose.
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
  } else {
    // The signal is blocked while its handler runs, so this one stays pending and arrives on
    // return, when the former action is already in place.
    raise(signal);
  }
}

}  // namespace

void TerminalPort::OnFault(std::string_view leave) {
  // A longer string is cut to the buffer, and a later call replaces the earlier bytes. With a copy
  // the handler does not depend on the caller's storage.
  faultRestore.length = std::min(leave.size(), faultRestore.leave.size());
  std::copy_n(leave.begin(), faultRestore.length, faultRestore.leave.begin());
}

TerminalPort::Descriptor TerminalPort::Open(int standardFd, int access) {
  Descriptor descriptor;
  // A descriptor of our own: its non-blocking flag is ours alone.
  if (const char* name = ttyname(standardFd); name != nullptr) {
    descriptor.fd = open(name, access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor.fd >= 0) return descriptor;
  }
  // The terminal has no name we may open: the standard descriptor itself, non-blocking while we run.
  descriptor.fd = standardFd;
  descriptor.shared = true;
  // On failure this is -1, and SetBlocking then leaves the descriptor alone.
  descriptor.flags = fcntl(standardFd, F_GETFL);
  return descriptor;
}

void TerminalPort::SetBlocking(Descriptor& descriptor, bool blocking) {
  // Descriptors we opened are non-blocking from the start and stay so. A shared one gets its saved
  // flags back whole, so O_NONBLOCK survives if it was set before us.
  if (!descriptor.shared || descriptor.flags < 0) return;
  fcntl(descriptor.fd, F_SETFL, blocking ? descriptor.flags : (descriptor.flags | O_NONBLOCK));
}

void TerminalPort::Close(Descriptor& descriptor) {
  if (descriptor.shared) SetBlocking(descriptor, true);
  else if (descriptor.fd >= 0) close(descriptor.fd);
  descriptor.fd = -1;
}

bool TerminalPort::OpenBoth() {
  // Through the descriptor's own link: the terminal itself, without looking its name up.
  const int fd = open("/proc/self/fd/1", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat in {
  }, out{};
  // The device numbers decide. With input and output on different terminals, or either not a
  // character device, the constructor opens each by itself.
  if (fstat(STDIN_FILENO, &in) != 0 || fstat(fd, &out) != 0 || !S_ISCHR(in.st_mode) || !S_ISCHR(out.st_mode) ||
      in.st_rdev != out.st_rdev) {
    close(fd);
    return false;
  }
  input_.fd = output_.fd = fd;
  return true;
}

TerminalPort::TerminalPort(const termios& shell) : shell_(shell) {
  if (!OpenBoth()) {
    input_ = Open(STDIN_FILENO, O_RDONLY);
    output_ = Open(STDOUT_FILENO, O_WRONLY);
  }
  faultRestore.input = input_.fd;
  faultRestore.output = output_.fd;
  struct sigaction handler {};
  handler.sa_sigaction = GiveBackOnFault;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = SA_SIGINFO;
  // Slot i keeps the former action of kFaultSignals[i], the index GiveBackOnFault looks up.
  for (std::size_t i = 0; i < kFaultSignals.size(); ++i)
    sigaction(kFaultSignals[i], &handler, &faultRestore.previous[i]);
}

TerminalPort::~TerminalPort() {
  // The modes go back while the descriptors are open, and the former handlers before they close,
  // so that our handler never meets a closed number.
  Restore();
  for (std::size_t i = 0; i < kFaultSignals.size(); ++i)
    sigaction(kFaultSignals[i], &faultRestore.previous[i], nullptr);
  faultRestore.armed = 0;
  faultRestore.length = 0;
  if (output_.fd == input_.fd) output_.fd = -1;  // one descriptor for both
  Close(input_);
  Close(output_);
}

void TerminalPort::Raw() {
  faultRestore.shell = shell_;
  termios mode = shell_;
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  // At once: waiting for output to drain could wait for ever on a terminal that has stopped reading.
  while (SetModes(input_.fd, mode) != 0 && errno == EINTR) {
  }
  SetBlocking(input_, false);
  SetBlocking(output_, false);
  raw_ = true;
  faultRestore.armed = 1;
}

void TerminalPort::Restore() {
  if (!raw_) return;
  raw_ = false;
  faultRestore.armed = 0;
  SetBlocking(input_, true);
  SetBlocking(output_, true);
  while (SetModes(input_.fd, shell_) != 0 && errno == EINTR) {
  }
}

TerminalSize TerminalPort::Size() const {
  winsize size{};
  if (ioctl(output_.fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

// The buffer must not be empty, as a read of no bytes returns 0 and would pass for End. Only Bytes
// sets count.
TerminalPort::Read TerminalPort::ReadSome(std::span<std::uint8_t> buffer, std::size_t& count) {
  for (;;) {
    const ssize_t n = read(input_.fd, buffer.data(), buffer.size());
    if (n > 0) {
      count = static_cast<std::size_t>(n);
      return Read::Bytes;
    }
    if (n == 0) return Read::End;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Read::Nothing;
    return Read::End;  // EIO after a hang-up, and whatever else makes the terminal unreadable
  }
}

// The count may be short, or 0 when the terminal is full, so the caller keeps the rest and tries
// again.
long TerminalPort::WriteSome(std::string_view bytes) {
  for (;;) {
    const ssize_t n = write(output_.fd, bytes.data(), bytes.size());
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

bool Utf8Locale() {
  const auto lower = [](std::string text) {
    std::string out;
    for (char c : text)
      if (c != '-') out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
  };
  const char* name = nullptr;
  // The first variable that is not empty decides, even against a later one: LC_ALL=C hides
  // LANG=en_US.UTF-8.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name != nullptr && *name != '\0') break;
    name = nullptr;
  }
  if (name != nullptr) {
    const std::string_view locale(name);
    // In de_DE.UTF-8@euro the dot is at 5 and the @ at 11, which leaves the 5 characters UTF-8,
    // compared as utf8. Without an @ the length is huge and substr stops at the end of the name.
    const auto dot = locale.find('.');
    if (dot != std::string_view::npos &&
        lower(std::string(locale.substr(dot + 1, locale.find('@', dot) - dot - 1))) == "utf8")
      return true;
  }
  // A program starts in the C locale, so nl_langinfo would describe that one without this call.
  std::setlocale(LC_CTYPE, "");
  return lower(nl_langinfo(CODESET)) == "utf8";
}

void WriteWithin(int fd, std::string_view text, double seconds) {
  // Fixed once, so that partial writes do not extend the wait.
  const double deadline = Now() + seconds;
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
    const double left = deadline - Now();
    if (left <= 0) return;
    pollfd watched{fd, POLLOUT, 0};
    // Rounded up: 0.0004 seconds left become 1 ms, where 0 would make poll return without waiting.
    if (poll(&watched, 1, static_cast<int>(std::ceil(left * 1000))) <= 0) return;
    if ((watched.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
  }
}

}  // namespace tolvex::platform
