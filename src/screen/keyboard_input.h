#pragma once
// Keys and text entry: the plain key read, the editor's key wait, the one-line entry field, the
// single-key choice prompt and the tone. The keyboard half of the text screen and keyboard subsystem,
// which screen/ holds whole; the PC's floor beneath has only the BIOS's buffer of keystrokes.
#include <cstdint>
#include <string>

#include "platform/pc/keystroke.h"
#include "screen/console.h"
#include "screen/screen_state.h"

namespace tolvex::screen {

// Where AwaitKey leaves the cursor while it waits, as the BIOS takes it: a shape (high byte start line,
// low byte end line), a display page, and a 1-based row and column that go to the BIOS as bytes.
struct CursorPlace {
  std::uint16_t shape = 0;
  std::uint16_t page = 0;
  std::uint16_t row = 0;
  std::uint16_t column = 0;
};
// Row 0 becomes byte 255, off the screen: the cursor is parked out of sight, whatever the column.
inline constexpr CursorPlace kParkedCursor{0, 0, 0, 0};

struct AwaitedKey {
  platform::Keystroke key;
  std::uint16_t shift = 0;  // the BIOS keyboard-flags byte
};

inline constexpr std::uint8_t kFieldFiller = 249;

class KeyInput {
 public:
  KeyInput(platform::Pc& pc, Console& console, ScreenState& state);

  platform::Keystroke ReadKey();
  // Empties the type-ahead buffer, parks the cursor as asked, and returns the first key pressed after
  // that; the cursor shape is 1600h afterwards.
  AwaitedKey AwaitKey(const CursorPlace& cursor);
  std::string EditField(std::int16_t row, std::int16_t column, std::int16_t width);
  // The allowed set is the caller's: a successful answer empties it.
  std::string AskKey(std::string& allowedKeys);
  void Beep(std::int16_t frequency);

  // Whether the operator left the last entry field or prompt with ESC.
  bool Cancelled() const { return state_.Cancelled; }

 private:
  platform::Pc& pc_;
  Console& console_;
  ScreenState& state_;
};

}  // namespace tolvex::screen
