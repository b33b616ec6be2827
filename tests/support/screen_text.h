#pragma once
// The PC's screen read back for assertions: rows as text (code page 437 glyphs as UTF-8, character 0 as a
// blank), raw code page cells, and attributes as hexadecimal pairs.
#include <string>

#include "platform/pc/text_screen.h"

namespace tolvex::testing {

std::string RowText(const platform::TextScreen& screen, int row);
std::string ScreenText(const platform::TextScreen& screen);  // every row, each ended by a line feed
// The code page 437 characters of columns first to last of a row, as bytes.
std::string Cells(const platform::TextScreen& screen, int row, int first, int last);
// The attributes of a row as hexadecimal pairs separated by nothing ("1E1E70...").
std::string RowAttributes(const platform::TextScreen& screen, int row, int firstColumn = 1,
                          int lastColumn = platform::kColumns);

}  // namespace tolvex::testing
