// A letter and the combining mark after it, as macOS and other decomposing hosts send them, made the one
// character of code page 437 that canonical composition gives; any pair that code page 437 has no character
// for stays as it was, so that the mark is what is refused.
#include "text/composition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/cp437.h"

namespace tolvex::text {
namespace {

struct CompositionCase {
  const char* name;
  std::u32string typed;
  std::u32string composed;
};

void PrintTo(const CompositionCase& c, std::ostream* out) { *out << c.name; }

class CompositionTest : public ::testing::TestWithParam<CompositionCase> {};

TEST_P(CompositionTest, MakesEachPairOneCharacterWhereCodePage437HasIt) {
  EXPECT_EQ(Composed(GetParam().typed), GetParam().composed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CompositionTest,
    ::testing::Values(CompositionCase{"AcuteE", U"Caf\u0065\u0301", U"Caf\u00E9"},
                      CompositionCase{"CapitalAcuteE", U"\u0045\u0301T\u0045\u0301", U"\u00C9T\u00C9"},
                      CompositionCase{"EveryMark", U"a\u0300e\u0302n\u0303o\u0308A\u030Ac\u0327",
                                      U"\u00E0\u00EA\u00F1\u00F6\u00C5\u00E7"},
                      CompositionCase{"DiaeresisY", U"y\u0308", U"\u00FF"},
                      CompositionCase{"AlreadyComposed", U"Z\u00FCrich", U"Z\u00FCrich"},
                      CompositionCase{"PlainText", U"NEWS", U"NEWS"}, CompositionCase{"Empty", U"", U""},
                      // Pairs whose character code page 437 lacks, or that are no pair at all, stay as typed.
                      CompositionCase{"TildeOIsNotInTheCodePage", U"o\u0303", U"o\u0303"},
                      CompositionCase{"CapitalGraveAIsNotInTheCodePage", U"A\u0300", U"A\u0300"},
                      CompositionCase{"AcuteCIsNotInTheCodePage", U"c\u0301", U"c\u0301"},
                      CompositionCase{"MarkAlone", U"\u0301", U"\u0301"},
                      CompositionCase{"MarkFirst", U"\u0301e", U"\u0301e"},
                      CompositionCase{"MarkAfterADigit", U"1\u0301", U"1\u0301"},
                      CompositionCase{"MarkAfterAComposedLetter", U"\u00E9\u0301", U"\u00E9\u0301"},
                      CompositionCase{"SecondMarkStays", U"e\u0301\u0301", U"\u00E9\u0301"},
                      CompositionCase{"MarkBetweenIsNoPair", U"e\u0323\u0301", U"e\u0323\u0301"},
                      CompositionCase{"SpacingAccentIsNoMark", U"e\u00B4", U"e\u00B4"}),
    [](const auto& named) { return std::string(named.param.name); });

TEST(Composition, GivesExactlyTheAccentedLettersOfCodePage437) {
  // Each pair of the letters and marks that code page 437's accented letters are made of.
  const std::u32string letters = U"AaCcEeIiNnOoUuYy";
  const std::u32string marks = U"\u0300\u0301\u0302\u0303\u0308\u030A\u0327";
  std::vector<int> codes;
  for (const char32_t letter : letters)
    for (const char32_t mark : marks)
      if (const auto character = Composed(letter, mark)) {
        const auto code = UnicodeToCp437(*character);
        ASSERT_TRUE(code.has_value()) << std::hex << static_cast<std::uint32_t>(*character);
        codes.push_back(*code);
      }
  std::sort(codes.begin(), codes.end());
  // Ç ü é â ä à å ç ê ë è ï î ì Ä Å É, ô ö ò û ù ÿ Ö Ü, á í ó ú ñ Ñ: none twice, none left out.
  std::vector<int> expected;
  for (int code = 128; code <= 165; ++code)
    if (code < 145 || (code > 146 && code < 155) || code > 159) expected.push_back(code);
  EXPECT_EQ(codes, expected);
}

}  // namespace
}  // namespace tolvex::text
