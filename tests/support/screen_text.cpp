/*
 * Reads a text screen back into strings that a test can compare, as glyphs, raw bytes or
 * attributes. Rows and columns count from 1, and the last one named is included. Whatever is shown
 * as glyphs goes through one conversion, so a single row and a picture of many rows agree. What
 * cannot be read from the cells, the current colours and the text window, is found by acting on a
 * copy of the screen and looking at what changed.
 */
#include "support/screen_text.h"

#include <cstdio>

#include "text/cp437.h"
#include "text/utf8.h"

namespace tolvex::testing {

namespace {

// A glyph can take up to three bytes in UTF-8, so a byte's index in the result does not tell its
// column.
std::string Glyphs(const platform::TextScreen& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column)
    text += text::Utf8(text::Cp437ToUnicode(screen.Character(row, column)));
  return text;
}

}  // namespace

std::string RowText(const platform::TextScreen& screen, int row) { return Glyphs(screen, row, 1, platform::kColumns); }

std::string ScreenText(const platform::TextScreen& screen) {
  std::string text;
  for (int row = 1; row <= screen.Rows(); ++row) text += RowText(screen, row) + "\n";
  return text;
}

// Nothing is converted, so the byte at index i is column first + i: with first 3, column 5 is at
// index 2.
std::string Cells(const platform::TextScreen& screen, int row, int first, int last) {
  std::string cells;
  for (int column = first; column <= last; ++column) cells += static_cast<char>(screen.Character(row, column));
  return cells;
}

std::string RowAttributes(const platform::TextScreen& screen, int row, int firstColumn, int lastColumn) {
  std::string text;
  // Two digits and the zero that snprintf puts after them.
  char pair[3];
  for (int column = firstColumn; column <= lastColumn; ++column) {
    std::snprintf(pair, sizeof pair, "%02X", screen.Attribute(row, column));
    text += pair;
  }
  return text;
}

char AttributeLetter(std::uint8_t attribute) {
  switch (attribute) {
    case 0x1E: return 'L';
    case 0x70: return 'C';
    case 0x74: return 'M';
    case 0x71: return 'H';
    case 0x1B: return 'N';
    case 0x07: return 'n';
    case 0x0F: return 'b';
    default: return '?';
  }
}

std::string RowsPicture(const platform::TextScreen& screen, int first, int last, int firstColumn, int lastColumn) {
  std::string picture;
  for (int row = first; row <= last; ++row) picture += Glyphs(screen, row, firstColumn, lastColumn) + '\n';
  return picture;
}

std::string AttributesPicture(const platform::TextScreen& screen, int first, int last, int firstColumn,
                              int lastColumn) {
  std::string picture;
  for (int row = first; row <= last; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column)
      picture += AttributeLetter(screen.Attribute(row, column));
    picture += '\n';
  }
  return picture;
}

std::string Picture(std::initializer_list<std::string_view> lines) {
  std::string picture;
  for (const std::string_view line : lines) {
    picture += line;
    picture += '\n';
  }
  return picture;
}

std::uint8_t PrintingAttribute(const platform::TextScreen& screen) {
  platform::TextScreen copy = screen;
  copy.SetCursor(1, 1);
  copy.Print("x");
  return copy.Attribute(1, 1);
}

WindowRows TextWindow(const platform::TextScreen& screen) {
  platform::TextScreen copy = screen;
  // A cell is a character byte and an attribute byte, hence the step of 2. With 'x' everywhere, a
  // blank found after Clear can only come from Clear.
  for (std::size_t offset = 0; offset < platform::kDisplayBytes; offset += 2) copy.StoreCell(offset, 'x', 0);
  copy.Clear();
  WindowRows window;
  for (int row = 1; row <= copy.Rows(); ++row) {
    // Column 1 stands for its whole row. If Clear blanks rows 3 to 24, first stays 3 and last ends
    // at 24; if no row is blanked, both stay 0, which is no row's number.
    if (copy.Character(row, 1) != ' ') continue;
    if (window.first == 0) window.first = row;
    window.last = row;
  }
  return window;
}

}  // namespace tolvex::testing
