// PC attributes as terminal looks on the three kinds of display, the line-drawing stand-ins, and the
// final screen as text.
#include "platform/terminal/terminal_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

#include "platform/terminal/terminal_description.h"
#include "platform/terminal/terminal_profile.h"

namespace tolvex::platform {

void PrintTo(const CellLook& look, std::ostream* out) {
  *out << "colour " << look.foreground << " on " << look.background;
  for (const auto& [on, name] : {std::pair{look.bold, " bold"},
                                 {look.blink, " blink"},
                                 {look.reverse, " reverse"},
                                 {look.underline, " underline"}})
    if (on) *out << name;
}

namespace {

// The label ends the test's name, so it must be unique in the table and hold only letters, digits
// and underscores, or gtest refuses it.
struct LookCase {
  const char* label;
  // Bits 0 to 2 give the foreground, bit 3 its brightness, bits 4 to 6 the background and bit 7
  // blinking: 0x9E is bright yellow (14) on blue (1), blinking.
  std::uint8_t attribute;
  DisplayKind display;
  CellLook expected;
};
void PrintTo(const LookCase& c, std::ostream* out) { *out << c.label; }

CellLook Colours(int foreground, int background, bool bold = false, bool blink = false) {
  CellLook look;
  look.foreground = foreground;
  look.background = background;
  look.bold = bold;
  look.blink = blink;
  return look;
}

// Leaves the colours at CellLook's defaults, for which SgrFor writes no colour parameters. The
// flags stand in another order than in Colours: reverse comes second here.
CellLook Mono(bool bold, bool reverse, bool underline = false, bool blink = false) {
  CellLook look;
  look.bold = bold;
  look.reverse = reverse;
  look.underline = underline;
  look.blink = blink;
  return look;
}

class LookTable : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookTable, ShowsTheAttribute) {
  const auto& c = GetParam();
  EXPECT_EQ(LookOf(c.attribute, c.display), c.expected);
}

using D = DisplayKind;
// PC and ANSI number the colours differently: red is 4 on the PC and 1 in ANSI, blue the other way
// round, so 0x74 must come out as ansi::Red on ansi::White. On eight colours brightness turns into
// bold, 0x0C giving bold red. On monochrome the hue is lost: 0x70, 0x71 and 0x74 are all plain
// reverse, and foreground 1 underlines on black (0x01) but not on white (0x71).
INSTANTIATE_TEST_SUITE_P(
    Attributes, LookTable,
    ::testing::Values(
        // Sixteen colours: PC order mapped to the terminal's, bright foregrounds as colours 8 to 15.
        LookCase{"c16_normal", 0x07, D::Colour16, Colours(ansi::White, ansi::Black)},
        LookCase{"c16_work_colours", 0x1B, D::Colour16, Colours(ansi::Cyan + 8, ansi::Blue)},
        LookCase{"c16_list", 0x1E, D::Colour16, Colours(ansi::Yellow + 8, ansi::Blue)},
        LookCase{"c16_highlight", 0x70, D::Colour16, Colours(ansi::Black, ansi::White)},
        LookCase{"c16_marker", 0x74, D::Colour16, Colours(ansi::Red, ansi::White)},
        LookCase{"c16_brown_on_green", 0x26, D::Colour16, Colours(ansi::Yellow, ansi::Green)},
        LookCase{"c16_magenta_on_cyan", 0x35, D::Colour16, Colours(ansi::Magenta, ansi::Cyan)},
        LookCase{"c16_blinking_list", 0x9E, D::Colour16, Colours(ansi::Yellow + 8, ansi::Blue, false, true)},
        LookCase{"c16_dark_grey", 0x08, D::Colour16, Colours(ansi::Black + 8, ansi::Black)},
        // Eight colours: bright foregrounds bold.
        LookCase{"c8_list", 0x1E, D::Colour8, Colours(ansi::Yellow, ansi::Blue, true)},
        LookCase{"c8_light_red", 0x0C, D::Colour8, Colours(ansi::Red, ansi::Black, true)},
        LookCase{"c8_brown", 0x06, D::Colour8, Colours(ansi::Yellow, ansi::Black)},
        LookCase{"c8_marker", 0x74, D::Colour8, Colours(ansi::Red, ansi::White)},
        // Monochrome, as a monochrome adapter shows the attributes.
        LookCase{"mono_normal", 0x07, D::Monochrome, Mono(false, false)},
        LookCase{"mono_bright", 0x0F, D::Monochrome, Mono(true, false)},
        LookCase{"mono_list", 0x1E, D::Monochrome, Mono(true, false)},
        LookCase{"mono_highlight", 0x70, D::Monochrome, Mono(false, true)},
        LookCase{"mono_marker", 0x74, D::Monochrome, Mono(false, true)},
        LookCase{"mono_header", 0x71, D::Monochrome, Mono(false, true)},
        LookCase{"mono_underline", 0x01, D::Monochrome, Mono(false, false, true)},
        LookCase{"mono_bright_underline", 0x09, D::Monochrome, Mono(true, false, true)},
        LookCase{"mono_blink", 0x87, D::Monochrome, Mono(false, false, false, true)},
        LookCase{"mono_blinking_reverse", 0xF0, D::Monochrome, Mono(false, true, false, true)}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(LookOf, TheListHighlightAndMarkerStayApartOnEveryDisplay) {
  for (const D display : {D::Colour16, D::Colour8, D::Monochrome}) {
    const CellLook list = LookOf(0x1E, display), highlight = LookOf(0x70, display), marker = LookOf(0x74, display);
    EXPECT_NE(list, highlight);
    EXPECT_NE(list, marker);
    // Monochrome shows 0x70 and 0x74 alike, as the table above expects, so these two can differ
    // only where there are colours.
    if (display != D::Monochrome) {
      EXPECT_NE(highlight, marker);
    }
  }
}

// The leading 0 clears whatever look came before, so a sequence never depends on its predecessor.
// Attributes follow, then colours: Cyan + 8 is 14 and becomes 90 + 6 = 96, while a dark Red
// becomes 30 + 1 = 31.
TEST(SgrFor, SetsColoursAndAttributesFromAReset) {
  EXPECT_EQ(SgrFor(Colours(ansi::Cyan + 8, ansi::Blue)), "\033[0;96;44m");
  EXPECT_EQ(SgrFor(Colours(ansi::Red, ansi::White, true, true)), "\033[0;1;5;31;47m");
  EXPECT_EQ(SgrFor(Mono(true, true, true)), "\033[0;1;4;7m");
  EXPECT_EQ(SgrFor(CellLook{}), "\033[0m");
}

TEST(LineGlyphOf, GivesEveryBoxCharacterTheStandInOfItsShape) {
  EXPECT_EQ(LineGlyphOf(201), LineGlyph::ULCorner);  // the frame
  EXPECT_EQ(LineGlyphOf(187), LineGlyph::URCorner);
  EXPECT_EQ(LineGlyphOf(200), LineGlyph::LLCorner);
  EXPECT_EQ(LineGlyphOf(188), LineGlyph::LRCorner);
  EXPECT_EQ(LineGlyphOf(205), LineGlyph::HLine);
  EXPECT_EQ(LineGlyphOf(186), LineGlyph::VLine);
  EXPECT_EQ(LineGlyphOf(204), LineGlyph::LTee);
  EXPECT_EQ(LineGlyphOf(185), LineGlyph::RTee);
  EXPECT_EQ(LineGlyphOf(218), LineGlyph::ULCorner);  // single lines
  EXPECT_EQ(LineGlyphOf(217), LineGlyph::LRCorner);
  EXPECT_EQ(LineGlyphOf(194), LineGlyph::TTee);
  EXPECT_EQ(LineGlyphOf(193), LineGlyph::BTee);
  EXPECT_EQ(LineGlyphOf(216), LineGlyph::Plus);  // mixed
  EXPECT_EQ(LineGlyphOf(177), LineGlyph::CkBoard);
  EXPECT_EQ(LineGlyphOf(219), LineGlyph::Block);
  EXPECT_EQ(LineGlyphOf(220), LineGlyph::None);
  EXPECT_EQ(LineGlyphOf('+'), LineGlyph::None);
  for (int code = 179; code <= 218; ++code)
    EXPECT_NE(LineGlyphOf(static_cast<std::uint8_t>(code)), LineGlyph::None) << code;
}

class ScreenAsTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.SetColours(14, 1);
    screen.SetCursor(1, 1);
    screen.Print("\xC9\x01");  // ╔ and ☺ in the list colours
    screen.SetColours(7, 0);
    screen.Print("A");
    // Offsets count bytes, two to a cell and 160 to a row: this is 340, the eleventh cell of row
    // 3. The x below goes to 328, the fifth cell, which leaves four blanks before it.
    screen.StoreCell(2 * 160 + 2 * 10, 0xFF, 0x07);  // a blank at the end of row 3 is left out
    screen.StoreCell(2 * 160 + 2 * 4, 'x', 0x70);
  }
  TextScreen screen{25};
};

TEST_F(ScreenAsTextTest, WritesGlyphsAndColoursRowByRow) {
  EXPECT_EQ(ScreenAsText(screen, 3, DisplayKind::Colour16, true),
            "\033[0;93;44m\u2554\u263A\033[0;37;40mA\033[0m\n"
            "\n"
            "\033[0;37;40m    \033[0;30;47mx\033[0m\n");
}

// The frame corner falls back to + and the smiley, which has no likeness in ASCII, to ?. Attribute
// 0x07 needs no sequence of its own here, so row 3 opens with bare blanks, yet row 1 still ends in
// a reset although the A before it is already plain.
TEST_F(ScreenAsTextTest, FallsBackToAsciiAndMonochromeAttributes) {
  EXPECT_EQ(ScreenAsText(screen, 3, DisplayKind::Monochrome, false),
            "\033[0;1m+?\033[0mA\033[0m\n"
            "\n"
            "    \033[0;7mx\033[0m\n");
}

// The text left on the terminal after the run: looks through the description's own strings, none at all
// where it has no reset; the ANSI forms only where it names them.
TEST_F(ScreenAsTextTest, TakesEveryLookFromTheDescriptionOrWritesPlainText) {
  struct Expected {
    const char* type;
    std::string text;
  };
  const std::string plain = "+?A\n\n    x\n";
  // An octal escape takes at most three digits, so \2330m is the byte 0x9B followed by "0m". That
  // byte is the one-byte form of ESC [, which an 8-bit terminal uses in its strings.
  const std::string reset = "\2330m\033(B";
  for (const Expected& expected : {
           Expected{"vt52", plain},
           Expected{"adm3a", plain},
           Expected{"vt220-8bit",
                    reset + "\2331m+?" + reset + "A" + reset + "\n\n    " + reset + "\2337mx" + reset + "\n"},
           Expected{"xterm-256color", "\033[0;1m+?\033[0mA\033[0m\n\n    \033[0;7mx\033[0m\n"},
       }) {
    auto loaded = TerminalDescription::Load(expected.type);
    ASSERT_TRUE(std::holds_alternative<TerminalDescription>(loaded))
        << "no description of " << expected.type << " (ncurses-term has it)";
    const TerminalDescription& description = std::get<TerminalDescription>(loaded);
    const TerminalProfile profile = ProfileOf(description);
    // For xterm-256color the text equals that of the test above, which passes no profile; the
    // other types show what the profile changes.
    EXPECT_EQ(ScreenAsText(screen, 3, DisplayKind::Monochrome, false, kColumns, profile), expected.text)
        << expected.type;
  }
}

TEST_F(ScreenAsTextTest, StopsAtTheLastRowAsked) {
  EXPECT_EQ(ScreenAsText(screen, 0, DisplayKind::Colour8, true), "");
  // Rows without content still count: each of the 24 asked for ends in a newline, though only two
  // hold anything.
  const std::string all = ScreenAsText(screen, 24, DisplayKind::Colour8, true);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 24);
}

}  // namespace
}  // namespace tolvex::platform
