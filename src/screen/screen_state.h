#pragma once
// What the text screen and the keyboard keep between calls, for the whole run: the screen's rows and the
// adapters the last video query found, the printing colour pair, the one message text, and whether the
// operator left the last entry field or prompt with ESC. Console and KeyInput work on one instance that
// their owner makes.
#include <cstdint>
#include <string>

namespace tolvex::screen {

struct ScreenState {
  std::int16_t ScreenRows = 25;
  std::uint16_t AdapterSet = 0;
  // The pair a caller asks SetColours for; afterwards, the pair it made current.
  std::int16_t WorkForeground = 7;
  std::int16_t WorkBackground = 0;
  // What the last ShowCentred showed, cut to 76 characters.
  std::string MessageText;
  bool Cancelled = false;
};

}  // namespace tolvex::screen
