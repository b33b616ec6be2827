#pragma once
// The ncurses front: page 0 of the PC's screen drawn on the terminal, keys read from it, the clock of the
// host and its bell. Made only by RunInTerminal, after the terminal checks.
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/pc/front.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_session.h"

struct screen;  // curses' SCREEN

namespace tolvex::platform {

class TerminalFront final : public Front {
 public:
  // Starts curses on standard input and output; throws TerminalUnusable when the terminal cannot be driven.
  explicit TerminalFront(SignalChannel& signals);
  ~TerminalFront() override;
  TerminalFront(const TerminalFront&) = delete;
  TerminalFront& operator=(const TerminalFront&) = delete;

  // Leaves curses for good and gives the terminal back as it was.
  void Close();
  // The terminal went away (hang-up, end of input): nothing more can be shown on it.
  bool Vanished() const { return vanished_; }
  bool Utf8() const { return utf8_; }
  DisplayKind Display() const { return display_; }

  void Present(const TextScreen& screen) override;
  void Poll(Keyboard& keyboard) override;
  void Wait(Keyboard& keyboard, std::optional<double> until) override;
  double Monotonic() override;
  double TimeOfDayAtStart() override { return timeOfDayAtStart_; }
  void Tone(int hertz, int ticks) override;
  bool ColourDisplay() override { return display_ != DisplayKind::Monochrome; }
  int Rows() override { return rows_; }

 private:
  void TeachKeys();
  void HandleSignals();
  bool Drain(Keyboard& keyboard);  // whether anything arrived
  void DrawRow(int row);
  void PlaceCursor();
  void RepaintAll();
  void Resize();
  void Suspend();
  [[noreturn]] void Vanish();
  short PairFor(int foreground, int background);

  SignalChannel& signals_;
  ::screen* screen_ = nullptr;
  bool closed_ = false;
  bool vanished_ = false;
  bool utf8_ = false;
  bool linuxConsole_ = false;
  bool toneSet_ = false;
  DisplayKind display_ = DisplayKind::Monochrome;
  int rows_ = 25;
  double startSeconds_ = 0;
  double timeOfDayAtStart_ = 0;
  int emptyReadings_ = 0;

  std::unordered_map<int, TerminalKey> keyCodes_;
  std::array<short, 16 * 8> pairs_{};
  short nextPair_ = 1;

  // What the terminal was last given: page 0's cells and the cursor.
  std::array<std::uint8_t, kDisplayBytes> shown_{};
  int shownRows_ = 0;
  std::uint64_t shownVersion_ = 0;
  bool presented_ = false;
  bool cursorSeen_ = false;
  int cursorRow_ = 1, cursorColumn_ = 1;
  int cursorVisibility_ = -1;
};

}  // namespace tolvex::platform
