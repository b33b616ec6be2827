#include "support/screen_text.h"

#include <cstdio>

#include "platform/pc/cp437.h"

namespace tolvex::testing {

std::string RowText(const platform::TextScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= platform::kColumns; ++column)
    text += platform::Utf8(platform::Cp437ToUnicode(screen.Character(row, column)));
  return text;
}

std::string ScreenText(const platform::TextScreen& screen) {
  std::string text;
  for (int row = 1; row <= screen.Rows(); ++row) text += RowText(screen, row) + "\n";
  return text;
}

std::string Cells(const platform::TextScreen& screen, int row, int first, int last) {
  std::string cells;
  for (int column = first; column <= last; ++column) cells += static_cast<char>(screen.Character(row, column));
  return cells;
}

std::string RowAttributes(const platform::TextScreen& screen, int row, int firstColumn, int lastColumn) {
  std::string text;
  char pair[3];
  for (int column = firstColumn; column <= lastColumn; ++column) {
    std::snprintf(pair, sizeof pair, "%02X", screen.Attribute(row, column));
    text += pair;
  }
  return text;
}

}  // namespace tolvex::testing
