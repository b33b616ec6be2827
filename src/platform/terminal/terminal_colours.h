#pragma once
// How a PC text cell looks on a terminal: its attribute byte as terminal colours and video attributes,
// the line-drawing stand-ins for terminals without UTF-8, and the screen as plain text with SGR colours.
// Pure: the renderer turns a CellLook into the terminal's attribute sequences.
#include <cstdint>
#include <string>

#include "platform/pc/text_screen.h"
#include "platform/terminal/terminal_profile.h"

namespace tolvex::platform {

enum class DisplayKind : std::uint8_t {
  Colour16,   // the terminal has the eight bright colours as colours 8 to 15
  Colour8,    // bright foregrounds are shown bold
  Monochrome  // no colours (or NO_COLOR): attributes shown as a monochrome PC display shows them
};

// Terminal colour numbers, in the terminal's (ANSI) order, which differs from the PC's.
namespace ansi {
inline constexpr int Black = 0, Red = 1, Green = 2, Yellow = 3, Blue = 4, Magenta = 5, Cyan = 6, White = 7;
}

struct CellLook {
  int foreground = -1;  // terminal colour 0..15; -1 without colour
  int background = -1;  // terminal colour 0..7; -1 without colour
  bool bold = false, blink = false, reverse = false, underline = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

CellLook LookOf(std::uint8_t attribute, DisplayKind display);

// The SGR sequence that sets exactly this look (from a reset).
std::string SgrFor(const CellLook& look);

// Line-drawing characters for terminals without UTF-8, named as curses names its alternate characters.
enum class LineGlyph : std::uint8_t {
  None,
  HLine,
  VLine,
  ULCorner,
  URCorner,
  LLCorner,
  LRCorner,
  LTee,
  RTee,
  TTee,
  BTee,
  Plus,
  CkBoard,
  Block,
};
// Double and mixed lines share the single-line stand-in of their shape.
LineGlyph LineGlyphOf(std::uint8_t code);

// Rows 1 to `lastRow` of page 0 as text, each ended by a line feed: every cell through the glyph table
// (UTF-8 glyphs, or plain ASCII stand-ins), looks as SGR sequences reset at each row's end, trailing blank
// cells without a background left out; columns beyond `lastColumn` (a narrower terminal's view) too.
std::string ScreenAsText(const TextScreen& screen, int lastRow, DisplayKind display, bool utf8,
                         int lastColumn = kColumns);
// The same for the terminal `profile` describes: its looks set through its own strings where it lacks the
// ANSI forms, and plain text where it has no reset to take a look off again.
std::string ScreenAsText(const TextScreen& screen, int lastRow, DisplayKind display, bool utf8, int lastColumn,
                         const TerminalProfile& profile);

}  // namespace tolvex::platform
