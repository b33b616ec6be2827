#include "platform/terminal/terminal_colours.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "text/cp437.h"
#include "text/utf8.h"

namespace tolvex::platform {
namespace {

// PC colour 0..7 (black, blue, green, cyan, red, magenta, brown, light grey) as terminal colours.
constexpr std::array<int, 8> kTerminalColour = {ansi::Black, ansi::Blue,    ansi::Green,  ansi::Cyan,
                                                ansi::Red,   ansi::Magenta, ansi::Yellow, ansi::White};

bool BlankGlyph(std::uint8_t code) { return code == 0 || code == ' ' || code == 255; }

// A cell that looks the same as the terminal's own empty space.
bool Invisible(const CellLook& look) { return !look.reverse && !look.underline && look.background <= 0; }

}  // namespace

CellLook LookOf(std::uint8_t attribute, DisplayKind display) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  CellLook look;
  look.blink = (attribute & 0x80) != 0;
  switch (display) {
    case DisplayKind::Colour16:
      look.foreground = kTerminalColour[static_cast<std::size_t>(foreground & 7)] + (foreground & 8);
      look.background = kTerminalColour[static_cast<std::size_t>(background)];
      break;
    case DisplayKind::Colour8:
      look.foreground = kTerminalColour[static_cast<std::size_t>(foreground & 7)];
      look.background = kTerminalColour[static_cast<std::size_t>(background)];
      look.bold = (foreground & 8) != 0;
      break;
    case DisplayKind::Monochrome:
      // As a monochrome adapter shows them: light grey background reverses, other backgrounds show as
      // black, so the list (14 on 1) stays plain bright while the highlight and the marker reverse.
      look.reverse = background == 7;
      look.bold = (foreground & 8) != 0;
      look.underline = (foreground & 7) == 1 && background == 0;
      break;
  }
  return look;
}

std::string SgrFor(const CellLook& look) {
  std::string sgr = "\033[0";
  if (look.bold) sgr += ";1";
  if (look.underline) sgr += ";4";
  if (look.blink) sgr += ";5";
  if (look.reverse) sgr += ";7";
  // Appended piece by piece: GCC 12 at -O3 takes ";" + a string for an overlapping copy (-Wrestrict).
  if (look.foreground >= 0)
    sgr.append(";").append(std::to_string(look.foreground >= 8 ? 90 + look.foreground - 8 : 30 + look.foreground));
  if (look.background >= 0) sgr.append(";").append(std::to_string(40 + look.background));
  return sgr.append("m");
}

LineGlyph LineGlyphOf(std::uint8_t code) {
  using L = LineGlyph;
  // Codes 176 to 223 in order.
  static constexpr std::array<L, 48> kGlyphs = {
      L::CkBoard,  L::CkBoard,  L::CkBoard,  L::VLine,    L::RTee,     L::RTee,     L::RTee,     L::URCorner,
      L::URCorner, L::RTee,     L::VLine,    L::URCorner, L::LRCorner, L::LRCorner, L::LRCorner, L::URCorner,
      L::LLCorner, L::BTee,     L::TTee,     L::LTee,     L::HLine,    L::Plus,     L::LTee,     L::LTee,
      L::LLCorner, L::ULCorner, L::BTee,     L::TTee,     L::LTee,     L::HLine,    L::Plus,     L::BTee,
      L::BTee,     L::TTee,     L::TTee,     L::LLCorner, L::LLCorner, L::ULCorner, L::ULCorner, L::Plus,
      L::Plus,     L::LRCorner, L::ULCorner, L::Block,    L::None,     L::None,     L::None,     L::None,
  };
  if (code < 176 || code > 223) return L::None;
  return kGlyphs[static_cast<std::size_t>(code - 176)];
}

namespace {

// How the text sets a look from the terminal's reset state, and what resets it at a row's end.
struct LookWriter {
  std::function<std::string(const CellLook&)> set;
  std::string reset;
};

LookWriter AnsiWriter() { return {SgrFor, "\033[0m"}; }

LookWriter DescribedWriter(const TerminalProfile& profile) {
  if (profile.CombinedSgr()) return AnsiWriter();
  // Without a reset nothing could take a look off again: the text goes plain.
  if (profile.reset.empty()) return {[](const CellLook&) { return std::string(); }, ""};
  return {[&profile](const CellLook& look) {
            std::string text = profile.reset;
            if (look.bold) text += profile.bold;
            if (look.underline) text += profile.underline;
            if (look.blink) text += profile.blink;
            if (look.reverse) text += profile.reverse;
            if (look.foreground >= 0 && profile.foreground) text += profile.foreground(look.foreground);
            if (look.background >= 0 && profile.background) text += profile.background(look.background);
            return text;
          },
          profile.reset};
}

// The cells' looks and glyphs, each worked out once for the whole text: a screen has a handful of
// attributes and a few dozen characters, and each would otherwise cost its conversion at every cell.
class TextCells {
 public:
  TextCells(DisplayKind display, bool utf8) : display_(display), utf8_(utf8) {}
  const CellLook& Look(std::uint8_t attribute) {
    if (!lookKnown_[attribute]) looks_[attribute] = LookOf(attribute, display_), lookKnown_[attribute] = true;
    return looks_[attribute];
  }
  std::string_view Glyph(std::uint8_t code) {
    std::string& glyph = glyphs_[code];
    if (glyph.empty())
      glyph = utf8_ ? text::Utf8(text::Cp437ToUnicode(code)) : std::string(1, text::AsciiFallback(code));
    return glyph;
  }

 private:
  DisplayKind display_;
  bool utf8_;
  std::array<CellLook, 256> looks_{};
  std::array<bool, 256> lookKnown_{};
  std::array<std::string, 256> glyphs_;
};

std::string Text(const TextScreen& screen, int lastRow, DisplayKind display, bool utf8, int lastColumn,
                 const LookWriter& looks) {
  lastRow = std::min(lastRow, screen.Rows());
  TextCells cells(display, utf8);
  const std::span<const std::uint8_t> memory = screen.Memory();
  // Written into room made ahead, a row's worth at a time: a cell is at most a glyph of four bytes after
  // a change of look.
  std::string text;
  std::size_t length = 0;
  const auto put = [&](std::string_view bytes) {
    std::memcpy(text.data() + length, bytes.data(), bytes.size());
    length += bytes.size();
  };
  const std::size_t resetBytes = looks.reset.size();
  for (int row = 1; row <= lastRow; ++row) {
    const std::uint8_t* cellsOfRow = memory.data() + static_cast<std::size_t>(row - 1) * kColumns * 2;
    const auto code = [&](int column) { return cellsOfRow[static_cast<std::size_t>(column - 1) * 2]; };
    const auto attribute = [&](int column) { return cellsOfRow[static_cast<std::size_t>(column - 1) * 2 + 1]; };
    int end = std::clamp(lastColumn, 0, kColumns);
    while (end >= 1 && BlankGlyph(code(end)) && Invisible(cells.Look(attribute(end)))) --end;
    CellLook current;  // what a reset gives
    bool styled = false;
    for (int column = 1; column <= end; ++column) {
      const CellLook& look = cells.Look(attribute(column));
      if (look != current) {
        const std::string set = looks.set(look);
        text.resize(std::max(text.size(),
                             length + set.size() + 4 * static_cast<std::size_t>(end - column + 1) + resetBytes + 1));
        put(set);
        current = look;
        styled = styled || !set.empty();
      } else if (text.size() < length + 4 + resetBytes + 1) {
        text.resize(length + 4 * static_cast<std::size_t>(end - column + 1) + resetBytes + 1);
      }
      put(cells.Glyph(code(column)));
    }
    text.resize(std::max(text.size(), length + resetBytes + 1));
    if (styled) put(looks.reset);
    put("\n");
  }
  text.resize(length);
  return text;
}

}  // namespace

std::string ScreenAsText(const TextScreen& screen, int lastRow, DisplayKind display, bool utf8, int lastColumn) {
  return Text(screen, lastRow, display, utf8, lastColumn, AnsiWriter());
}

std::string ScreenAsText(const TextScreen& screen, int lastRow, DisplayKind display, bool utf8, int lastColumn,
                         const TerminalProfile& profile) {
  return Text(screen, lastRow, display, utf8, lastColumn, DescribedWriter(profile));
}

}  // namespace tolvex::platform
