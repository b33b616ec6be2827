#pragma once
// The screen as the program sees it: geometry and display kind, the colour rules, the frame with its
// title lines, the message line (MessageText, ShowCentred, ClearRows) and the timed pause.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/pc.h"

namespace tolvex::screen {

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

// The display mapping of SetColours, on its own: monochrome when the adapter set is empty.
void MapColours(std::uint16_t adapterSet, std::int16_t& foreground, std::int16_t& background);

class Console {
 public:
  explicit Console(platform::Pc& pc);

  std::int16_t ScreenRows = 25;
  std::uint16_t AdapterSet = 0;
  std::int16_t WorkForeground = 7;
  std::int16_t WorkBackground = 0;
  std::string MessageText;

  // On our PC: the display's rows, 80 columns, and a colour adapter's bits on a colour display
  // (none on a monochrome one).
  VideoInfo QueryVideo();
  void SetColours();
  void DrawFrame(const std::array<std::string, 3>& titleLines);
  void ShowCentred();
  void ClearRows(std::int16_t first, std::int16_t last);
  // About `seconds` seconds, ten changes of the clock's tenths value a second, slept in one wait; a key
  // ends it at once and is thrown away.
  void PauseSeconds(std::int16_t seconds);

  // Console primitives.
  void Locate(int row, int column);
  int CursorRow() const;
  void Print(std::string_view text, bool lineEnd = false);
  // Makes a colour pair current directly, without the display mapping.
  void SetColoursDirect(int foreground, int background);
  void ClearScreen();
  void SetWindow(int firstRow, int lastRow);

  platform::Pc& Machine() { return pc_; }

 private:
  platform::Pc& pc_;
};

}  // namespace tolvex::screen
