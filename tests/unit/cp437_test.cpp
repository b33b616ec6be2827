// Code page 437: a glyph for every code, the way back from typed characters, UTF-8, ASCII stand-ins.
#include "text/cp437.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

namespace tolvex::platform {
namespace {

// Lets the loops count in int: a std::uint8_t counter would wrap from 255 to 0 and never fail the
// test c <= 255.
std::uint8_t Code(int c) { return static_cast<std::uint8_t>(c); }

TEST(Cp437, EveryCodeHasAGlyphOfItsOwn) {
  // Only the blank repeats: 0 shows as 32 does; 255 is the no-break space.
  EXPECT_EQ(text::Cp437ToUnicode(0), U' ');
  // Filled from code 1, because code 0 shares its blank with 32 and would make the insertion of 32
  // fail.
  std::set<char32_t> seen;
  for (int c = 1; c <= 255; ++c) {
    const char32_t glyph = text::Cp437ToUnicode(Code(c));
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << c << " repeats a glyph";
    // Never a control character: every cell must draw as one visible glyph.
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "code " << c;
  }
  // Stops at 126, since 127 has a glyph of its own, U+2302, rather than the ASCII control
  // character.
  for (int c = 32; c < 127; ++c) EXPECT_EQ(text::Cp437ToUnicode(Code(c)), static_cast<char32_t>(c));
}

TEST(Cp437, KnownGlyphs) {
  EXPECT_EQ(text::Cp437ToUnicode(1), U'\u263A');
  EXPECT_EQ(text::Cp437ToUnicode(127), U'\u2302');
  EXPECT_EQ(text::Cp437ToUnicode(130), U'\u00E9');
  EXPECT_EQ(text::Cp437ToUnicode(201), U'\u2554');
  EXPECT_EQ(text::Cp437ToUnicode(205), U'\u2550');
  EXPECT_EQ(text::Cp437ToUnicode(225), U'\u00DF');
  EXPECT_EQ(text::Cp437ToUnicode(249), U'\u2219');
  EXPECT_EQ(text::Cp437ToUnicode(250), U'\u00B7');
  EXPECT_EQ(text::Cp437ToUnicode(255), U'\u00A0');
}

TEST(Cp437, EveryGlyphTakesOneTerminalCell) {
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  // wcwidth judges characters by the LC_CTYPE locale. When the switch fails the locale is
  // unchanged, so skipping here leaves nothing to restore.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int c = 0; c <= 255; ++c)
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(text::Cp437ToUnicode(Code(c)))), 1) << "code " << c;
  std::setlocale(LC_CTYPE, previous.c_str());
}

// Code 0 is left out because its glyph is a plain space, which maps back to 32.
TEST(Cp437, EveryCodeButZeroComesBackFromItsGlyph) {
  for (int c = 1; c <= 255; ++c)
    EXPECT_EQ(text::UnicodeToCp437(text::Cp437ToUnicode(Code(c))), Code(c)) << "code " << c;
}

// Look-alikes share a code with the proper glyph, so the way back is not one to one; a character
// with no counterpart gives nullopt, not a substitute.
TEST(Cp437, TakesLookAlikesAndRefusesWhatItLacks) {
  EXPECT_EQ(text::UnicodeToCp437(U'\u03B2'), Code(225));  // beta for sharp s
  EXPECT_EQ(text::UnicodeToCp437(U'\u2126'), Code(234));  // ohm sign for omega
  EXPECT_EQ(text::UnicodeToCp437(U' '), Code(32));
  EXPECT_EQ(text::UnicodeToCp437(U'\u20AC'), std::nullopt);
  EXPECT_EQ(text::UnicodeToCp437(U'\u00E3'), std::nullopt);
  EXPECT_EQ(text::UnicodeToCp437(U'\U0001F600'), std::nullopt);
}

// One sample for each length from one to four bytes.
TEST(Utf8, EncodesEveryLength) {
  EXPECT_EQ(text::Utf8(U'A'), "A");
  EXPECT_EQ(text::Utf8(U'\u00E9'), "\xC3\xA9");
  EXPECT_EQ(text::Utf8(U'\u2550'), "\xE2\x95\x90");
  EXPECT_EQ(text::Utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
}

TEST(AsciiFallback, IsPrintableAsciiForEveryCode) {
  for (int c = 0; c <= 255; ++c) {
    const char stand_in = text::AsciiFallback(Code(c));
    EXPECT_TRUE(stand_in >= 32 && stand_in < 127) << "code " << c;
  }
  EXPECT_EQ(text::AsciiFallback(0), ' ');
  EXPECT_EQ(text::AsciiFallback('q'), 'q');
  EXPECT_EQ(text::AsciiFallback(201), '+');
  EXPECT_EQ(text::AsciiFallback(205), '-');
  EXPECT_EQ(text::AsciiFallback(186), '|');
  EXPECT_EQ(text::AsciiFallback(219), '#');
}

}  // namespace
}  // namespace tolvex::platform
