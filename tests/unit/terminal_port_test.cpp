// The port reads from standard input's terminal and writes to standard output's, through descriptors of
// its own that do not wait (one for both where they are one terminal), leaves the shell's descriptors as
// they were, and gives the terminal its modes back.
#include "platform/terminal/terminal_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/terminal/terminal_session.h"

namespace tolvex::platform {
namespace {

dev_t TerminalOf(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? st.st_rdev : 0;
}

bool Blocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0; }

// In a child process: standard input on one pseudo-terminal, standard output on the same or another one.
// Exits 0 when the port keeps to both; otherwise says what it does not keep to.
[[noreturn]] void RunPortOn(bool oneTerminal) {
  int master1 = -1, slave1 = -1, master2 = -1, slave2 = -1;
  winsize size{25, 80, 0, 0};
  if (openpty(&master1, &slave1, nullptr, nullptr, &size) != 0) std::_Exit(3);
  if (!oneTerminal && openpty(&master2, &slave2, nullptr, nullptr, &size) != 0) std::_Exit(3);

  if (dup2(slave1, STDIN_FILENO) < 0 || dup2(oneTerminal ? slave1 : slave2, STDOUT_FILENO) < 0) std::_Exit(3);
  const auto fail = [](const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::_Exit(1);
  };
  termios shell{};
  if (TerminalProblem(shell)) fail("not taken for a terminal");
  {
    TerminalPort port(shell);
    if (TerminalOf(port.InputFd()) != TerminalOf(STDIN_FILENO)) fail("input from another terminal");
    if (TerminalOf(port.OutputFd()) != TerminalOf(STDOUT_FILENO)) fail("output to another terminal");
    if (Blocking(port.InputFd()) || Blocking(port.OutputFd())) fail("its descriptors wait");
    if (!Blocking(STDIN_FILENO) || !Blocking(STDOUT_FILENO)) fail("the shell's descriptors do not wait");
    port.Raw();
    termios raw{};
    if (tcgetattr(STDIN_FILENO, &raw) != 0 || (raw.c_lflag & ICANON) != 0) fail("not raw");
    if (port.WriteSome("x") != 1) fail("cannot write");
    char got = 0;
    if (read(oneTerminal ? master1 : master2, &got, 1) != 1 || got != 'x') fail("written elsewhere");
  }
  termios after{};
  if (tcgetattr(STDIN_FILENO, &after) != 0 || after.c_lflag != shell.c_lflag || after.c_iflag != shell.c_iflag)
    fail("the modes not given back");
  if (fcntl(STDIN_FILENO, F_GETFD) < 0 || fcntl(STDOUT_FILENO, F_GETFD) < 0) fail("a standard descriptor closed");
  std::_Exit(0);
}

TEST(TerminalPort, KeepsToStandardInputAndOutput) {
  for (const bool oneTerminal : {true, false})
    EXPECT_EXIT(RunPortOn(oneTerminal), testing::ExitedWithCode(0), "") << (oneTerminal ? "one terminal" : "two");
}

}  // namespace
}  // namespace tolvex::platform
