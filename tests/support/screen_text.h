#pragma once
// The PC's screen read back for assertions: rows as text (code page 437 glyphs as UTF-8, character 0 as a
// blank), raw code page cells, attributes as hexadecimal pairs, and pictures of rows and attributes to
// compare with a picture written in the test.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/pc/text_screen.h"

namespace tolvex::testing {

std::string RowText(const platform::TextScreen& screen, int row);
std::string ScreenText(const platform::TextScreen& screen);  // every row, each ended by a line feed
// The code page 437 characters of columns first to last of a row, as bytes.
std::string Cells(const platform::TextScreen& screen, int row, int first, int last);
// The attributes of a row as hexadecimal pairs separated by nothing ("1E1E70...").
std::string RowAttributes(const platform::TextScreen& screen, int row, int firstColumn = 1,
                          int lastColumn = platform::kColumns);

// One letter per attribute, by the role it plays on the screen ('?' for any other):
//   L 0x1E the list (yellow on blue), and the bright messages on a colour display
//   C 0x70 the cursor        M 0x74 the marker      H 0x71 header, key help and prompt (blue on grey)
//   N 0x1B the normal messages and the frame on a colour display (light cyan on blue)
//   n 0x07 light grey on black (the frame and messages on a monochrome display, what DOS prints in)
//   b 0x0F white on black (the bright messages on a monochrome display)
char AttributeLetter(std::uint8_t attribute);

// Rows first to last, columns firstColumn to lastColumn, a line each ended by a line feed: the glyphs
// (RowsPicture) or the attributes' letters (AttributesPicture).
std::string RowsPicture(const platform::TextScreen& screen, int first, int last, int firstColumn = 1,
                        int lastColumn = platform::kColumns);
std::string AttributesPicture(const platform::TextScreen& screen, int first, int last, int firstColumn = 1,
                              int lastColumn = platform::kColumns);
// `count` copies of a code page 437 character.
inline std::string Repeat(int count, int character) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(character));
}

// What printing would do now, found out on a copy of the screen, which stays as it is: the attribute a
// printed character takes (the current colours), and the rows of the text window (those that clearing
// blanks).
std::uint8_t PrintingAttribute(const platform::TextScreen& screen);
struct WindowRows {
  int first = 0, last = 0;
  friend bool operator==(const WindowRows&, const WindowRows&) = default;
};
WindowRows TextWindow(const platform::TextScreen& screen);

// A picture written in a test: its lines, each ended by a line feed.
std::string Picture(std::initializer_list<std::string_view> lines);

}  // namespace tolvex::testing
