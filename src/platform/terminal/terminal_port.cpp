#include "platform/terminal/terminal_port.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <string>
#include <system_error>

namespace tolvex::platform {
namespace {

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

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
  descriptor.flags = fcntl(standardFd, F_GETFL);
  return descriptor;
}

void TerminalPort::SetBlocking(Descriptor& descriptor, bool blocking) {
  if (!descriptor.shared || descriptor.flags < 0) return;
  fcntl(descriptor.fd, F_SETFL, blocking ? descriptor.flags : (descriptor.flags | O_NONBLOCK));
}

void TerminalPort::Close(Descriptor& descriptor) {
  if (descriptor.shared) SetBlocking(descriptor, true);
  else if (descriptor.fd >= 0) close(descriptor.fd);
  descriptor.fd = -1;
}

TerminalPort::TerminalPort() : input_(Open(STDIN_FILENO, O_RDONLY)), output_(Open(STDOUT_FILENO, O_WRONLY)) {}

TerminalPort::~TerminalPort() {
  Restore();
  Close(input_);
  Close(output_);
}

void TerminalPort::Raw() {
  if (!saved_) {
    if (tcgetattr(input_.fd, &shell_) != 0) throw std::system_error(errno, std::generic_category(), "tcgetattr");
    saved_ = true;
  }
  termios mode = shell_;
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  // At once: waiting for output to drain could wait for ever on a terminal that has stopped reading.
  while (tcsetattr(input_.fd, TCSANOW, &mode) != 0 && errno == EINTR) {
  }
  SetBlocking(input_, false);
  SetBlocking(output_, false);
  raw_ = true;
}

void TerminalPort::Restore() {
  if (!raw_) return;
  raw_ = false;
  SetBlocking(input_, true);
  SetBlocking(output_, true);
  while (tcsetattr(input_.fd, TCSANOW, &shell_) != 0 && errno == EINTR) {
  }
}

TerminalSize TerminalPort::Size() const {
  winsize size{};
  if (ioctl(output_.fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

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
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name != nullptr && *name != '\0') break;
    name = nullptr;
  }
  if (name != nullptr) {
    const std::string_view locale(name);
    const auto dot = locale.find('.');
    if (dot != std::string_view::npos &&
        lower(std::string(locale.substr(dot + 1, locale.find('@', dot) - dot - 1))) == "utf8")
      return true;
  }
  std::setlocale(LC_CTYPE, "");
  return lower(nl_langinfo(CODESET)) == "utf8";
}

void WriteWithin(int fd, std::string_view text, double seconds) {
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
    if (poll(&watched, 1, static_cast<int>(std::ceil(left * 1000))) <= 0) return;
    if ((watched.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
  }
}

}  // namespace tolvex::platform
