// The run on a real terminal: the checks before anything is touched, the signals, the front and the Pc,
// and the terminal given back on every way out with the final screen left on it.
#include "platform/terminal/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string_view>

#include "platform/pc/host_files.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_front.h"
#include "platform/terminal/terminal_session.h"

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

int RunInTerminal(int argc, char** argv, const std::function<RunOutcome(Pc&, const std::string&)>& program) {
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
    const RunOutcome outcome = program(pc, tail);
    front.Close();
    // The last screen stays on the terminal as the run left it, its bottom row left to the prompt.
    if (!front.Vanished()) {
      std::fflush(stdout);
      WriteAll(STDOUT_FILENO, ScreenAsText(pc.Screen(), pc.Screen().Rows() - 1, front.Display(), front.Utf8()));
    }
    for (const std::string& note : outcome.notes) SayWhy(note);
    return outcome.status;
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
