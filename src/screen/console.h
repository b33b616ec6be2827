#pragma once
// The screen as the program sees it: geometry and display kind, the colour rules, the frame with its
// title lines, the message line (MessageText, ShowCentred, ClearRows) and the timed pause.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/pc.h"
#include "screen/colours.h"
#include "screen/screen_state.h"

namespace tolvex::screen {

// The cells inside the frame on each row, columns 2 to 78: the width of every full-row text.
inline constexpr std::size_t kInsideColumns = 77;

struct VideoInfo {
  std::int16_t mode = 3;
  std::int16_t columns = 80;
  std::int16_t rows = 25;
  std::int16_t memoryKb = 256;
  std::uint16_t adapterSet = 0;
};

// The attribute byte of a colour pair: background * 16 + foreground, a blinking foreground (16..31)
// moving to the blink bit. Nothing is masked.
std::uint16_t MakeAttribute(std::int16_t foreground, std::int16_t background);
inline std::uint16_t MakeAttribute(ColourPair pair) { return MakeAttribute(pair.foreground, pair.background); }

// The display mapping of SetColours, on its own: monochrome when the adapter set is empty.
void MapColours(std::uint16_t adapterSet, std::int16_t& foreground, std::int16_t& background);

class Console {
 public:
  Console(platform::Pc& pc, ScreenState& state);

  // On our PC: the display's rows, 80 columns, and a colour adapter's bits on a colour display
  // (none on a monochrome one).
  VideoInfo QueryVideo();
  // Maps the pair for the display (WorkForeground, WorkBackground) and makes it the current colours.
  void SetColours(ColourPair pair);
  // Makes a pair the current colours as it is, without the display's mapping.
  void SetColoursDirect(ColourPair pair);
  void DrawFrame(const std::array<std::string, 3>& titleLines);
  // Shows a message centred on the cursor's row, cut to 76 characters (MessageText keeps what was shown).
  void ShowCentred(std::string_view text);
  void ClearRows(std::int16_t first, std::int16_t last);
  // About `seconds` seconds, ten changes of the clock's tenths value a second, slept in one wait; a key
  // ends it at once and is thrown away.
  void PauseSeconds(std::int16_t seconds);

  // The screen's rows as DrawFrame found them.
  std::int16_t ScreenRows() const { return state_.ScreenRows; }

  // Console primitives.
  void Locate(int row, int column);
  int CursorRow() const;
  void Print(std::string_view text, bool lineEnd = false);
  void ClearScreen();
  void SetWindow(int firstRow, int lastRow);

  platform::TextScreen& Screen() { return pc_.Screen(); }

 private:
  platform::Pc& pc_;
  ScreenState& state_;
};

}  // namespace tolvex::screen
