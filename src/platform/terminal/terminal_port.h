#pragma once
// The terminal as the front uses it: descriptors of its own for reading and writing without waiting (opened
// anew on the terminal, so that the shell's descriptors never become non-blocking; one for both where
// standard input and output are one terminal), the terminal's modes (raw for the run, the shell's restored
// on every way out), and its size.
#include <signal.h>
#include <termios.h>

#include <array>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/host/held_signals.h"
#include "platform/terminal/terminal_view.h"

namespace tolvex::platform {

// The faults (kFaultSignals) cannot be blocked for the thread that causes them, so a handler gives the
// terminal back before each takes its course; sent from outside they do the same, unless they were ignored
// at the start.

class TerminalPort {
 public:
  // On standard input and standard output, which must be terminals; `shell` holds the terminal's modes as
  // the shell left them.
  explicit TerminalPort(const termios& shell);
  ~TerminalPort();
  TerminalPort(const TerminalPort&) = delete;
  TerminalPort& operator=(const TerminalPort&) = delete;

  int InputFd() const { return input_.fd; }
  int OutputFd() const { return output_.fd; }

  // The program's modes: no line editing, no echo, no signals from keys, no flow control, no output
  // processing; reads return what has arrived. The shell's modes are kept from the first call.
  void Raw();
  // The shell's modes again (at once: never waits for output to drain).
  void Restore();
  // What gives the terminal back (leaving the alternate screen, showing the cursor ...), sent together with
  // the shell's modes should the program break down on a fault (kFaultSignals) while the terminal is raw.
  // At most 255 bytes are kept.
  void OnFault(std::string_view leave);

  TerminalSize Size() const;

  enum class Read : std::uint8_t { Bytes, Nothing, End };
  // What has arrived, without waiting: Bytes (count set), Nothing, or End (hung up, end of input).
  Read ReadSome(std::span<std::uint8_t> buffer, std::size_t& count);
  // Writes what the terminal takes at once; returns the bytes taken, or -1 when the terminal is gone.
  long WriteSome(std::string_view bytes);

 private:
  struct Descriptor {
    int fd = -1;
    bool shared = false;  // the standard descriptor itself, made non-blocking only while the run has it
    int flags = 0;        // its flags before
  };
  static Descriptor Open(int standardFd, int access);
  // Standard input and output opened anew as one descriptor, when they are one terminal.
  bool OpenBoth();
  static void SetBlocking(Descriptor& descriptor, bool blocking);
  static void Close(Descriptor& descriptor);

  Descriptor input_, output_;
  termios shell_{};
  bool raw_ = false;
};

// Whether the locale's characters are UTF-8. A locale named for UTF-8 (LC_ALL, else LC_CTYPE, else LANG,
// as the C library reads them) is taken as it is named; for any other the C library's locale is set up and
// asked (it is needed then anyway, for the meaning of bytes above 127).
bool Utf8Locale();

// Writes `text` to `fd`, waiting at most `seconds` for the file to take it; what it does not take by then
// is dropped. Never blocks longer, also on a terminal that has stopped reading.
void WriteWithin(int fd, std::string_view text, double seconds);

}  // namespace tolvex::platform
