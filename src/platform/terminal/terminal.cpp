// The run on a real terminal: the checks before anything is touched, the signals, the front and the Pc,
// and the terminal given back on every way out with the final screen left on it.
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/host/held_signals.h"
#include "platform/host/host_files.h"
#include "platform/host/lock_wait.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_description.h"
#include "platform/terminal/terminal_front.h"
#include "platform/terminal/terminal_port.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/watched_files.h"
#include "text/outside_text.h"
#include "text/utf8.h"

namespace tolvex::platform {
namespace {

// Says on standard error why, every outside byte escaped; never hangs on a terminal that stopped reading.
void SayWhy(std::string_view why, bool utf8) {
  const std::string line = "tolvex: " + text::Escaped(why, utf8) + "\n";
  if (isatty(STDERR_FILENO) != 0) {
    // A descriptor of our own that does not block, so that the shell's stays as it is.
    if (const char* name = ttyname(STDERR_FILENO); name != nullptr) {
      const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        WriteWithin(fd, line, 0.5);
        close(fd);
        return;
      }
    }
  }
  WriteWithin(STDERR_FILENO, line, 0.5);
}

}  // namespace

std::optional<std::string> TerminalProblem(termios& shell) {
  // Reading the modes is what tells a terminal.
  if (tcgetattr(STDIN_FILENO, &shell) != 0 || isatty(STDOUT_FILENO) == 0)
    return "standard input and standard output must be a terminal";
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return "cannot tell the size of the terminal";
  return TooSmall({size.ws_col, size.ws_row});
}

int RunInTerminal(int argc, char** argv, const std::function<RunOutcome(Pc&, const std::string&)>& program) {
  OpenMissingStandardStreams();
  // The heap is never handed back to the host during a run: a run is short, and memory freed at the top
  // of the heap (a directory's read buffer) would otherwise go back and its pages be faulted in again.
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  std::string tail;

  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  // Only the character set matters: what the terminal shows, what the keys send, how messages are escaped.
  const bool utf8 = Utf8Locale();
  // A wait the operator set and we cannot read is refused before anything else, rather than one we guess.
  int lockWait = kDefaultLockWaitMilliseconds;
  if (const std::optional<std::string> setting = LockWaitSetting()) {
    const std::optional<int> wait = LockWaitOf(*setting);
    if (!wait) {
      SayWhy(std::string(kLockWaitVariable) + " is \"" + *setting + "\", not " + std::string(kLockWaitRule), utf8);
      return 2;
    }
    lockWait = *wait;
  }
  termios shell{};
  if (auto problem = TerminalProblem(shell)) {
    SayWhy(*problem, utf8);
    return 2;
  }
  const char* type = std::getenv("TERM");
  auto loaded = TerminalDescription::Load(type != nullptr ? type : "");
  if (auto* problem = std::get_if<std::string>(&loaded)) {
    SayWhy(*problem, utf8);
    return 2;
  }
  const TerminalDescription& description = std::get<TerminalDescription>(loaded);
  if (description.RawString("cup").empty()) {
    SayWhy("a terminal of type \"" + description.Type() + "\" cannot place its cursor", utf8);
    return 2;
  }
  // Made before the try, so that the failures below still see what arrived; it goes, and with it the
  // shell's mask and dispositions come back, before the process ends of a signal.
  std::optional<SignalChannel> signals;
  int ending = 0;  // the signal the process ends of, once everything is put away
  int status = 1;
  const auto arrived = [&signals] { return signals ? signals->TakeTermination() : 0; };
  try {
    signals.emplace();
    TerminalFront front(*signals, description, utf8, shell);

    PosixFileSystem host;
    WatchedFiles files(host, [&front] { front.CheckSignals(); });
    Pc pc(front, files);
    pc.Files().SetLockWait(lockWait);
    const RunOutcome outcome = program(pc, tail);
    front.Close();
    // The last screen stays on the terminal as the run left it, as much of it as the terminal shows, its
    // bottom row left to the prompt.
    if (front.Writable()) {
      const View view = front.FinalView();
      front.Write(ScreenAsText(pc.Screen(), std::min(view.rows, pc.Screen().Rows()) - 1, front.Display(), front.Utf8(),
                               view.columns, front.Profile()));
    }
    // A signal that ended the run, or that came while the update wrote (it never waits for signals), ends
    // the process too. Asked before the notes, whose writing to a closed pipe is no signal from outside.
    ending = front.EndingSignal() != 0 ? front.EndingSignal() : arrived();
    for (const std::string& note : outcome.notes) SayWhy(note, utf8);
    status = outcome.status;
  } catch (const HostTermination& termination) {
    ending = termination.signal != 0 ? termination.signal : arrived();
  } catch (const std::exception& failure) {
    ending = arrived();
    SayWhy(failure.what(), utf8);
  } catch (...) {
    ending = arrived();
    SayWhy("stopped by an unexpected failure", utf8);
  }
  signals.reset();
  if (ending != 0) {
    EndBySignal(ending);
    return 128 + ending;
  }
  return status;
}

}  // namespace tolvex::platform
