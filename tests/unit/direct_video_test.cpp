/*
 * Checks number formatting through pictures and the writing of text into display memory. The
 * formatting tests compare both the result code and the exact field. The WriteAt tests compare the
 * whole of display memory, so a stray store fails as surely as a missing one. WriteNumberField
 * joins the two steps: a good number must reach the screen with its attribute, and a refused one
 * must leave memory untouched and hand back its code.
 */
#include "screen/direct_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tolvex::screen {
namespace {

using platform::TextScreen;

// ---- FormatNumberField -------------------------------------------------------------------------------

struct FieldCase {
  std::string number;
  std::string picture;
  char fill;
  std::string field;  // '~' stands for a blank
};

std::string Blanks(std::string text) {
  std::replace(text.begin(), text.end(), '~', ' ');
  return text;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase to be used in failure messages.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << '"' << c.number << "\" through \"" << c.picture << '"'; }

class FormatNumberFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FormatNumberFieldTest, FormatsThroughThePicture) {
  const auto& c = GetParam();
  const NumberField result = FormatNumberField(c.number, c.picture, static_cast<std::uint8_t>(c.fill));
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.field, Blanks(c.field));
}

// The field is as wide as the picture and right-aligned. A number that does not fit is cut on the
// left, with '%' in the first cell: 12,345 needs six cells, the picture has five, so 2,345 becomes
// %,345. A fraction with no place in the picture is cut off, not rounded, so 12.7 gives 12.
INSTANTIATE_TEST_SUITE_P(
    ChannelNumbers, FormatNumberFieldTest,
    ::testing::Values(FieldCase{"0", "#,###", ' ', "~~~~0"}, FieldCase{"1", "#,###", ' ', "~~~~1"},
                      FieldCase{"999", "#,###", ' ', "~~999"}, FieldCase{"1000", "#,###", ' ', "1,000"},
                      FieldCase{"6144", "#,###", ' ', "6,144"}, FieldCase{"12345", "#,###", ' ', "%,345"},
                      FieldCase{"-5", "#,###", ' ', "~~~-5"}, FieldCase{"12.7", "#,###", ' ', "~~~12"}));

// The comma need not stand where it is printed: ###,# also gives 1,234. A single $ stays in the
// first cell with the fill after it ($**5), but gives way to a digit that needs the cell; $$ moves
// up against the number, with the minus before it (-$5). A trailing - leaves a blank for a
// positive number, where a trailing + prints the sign.
INSTANTIATE_TEST_SUITE_P(
    OtherPictures, FormatNumberFieldTest,
    ::testing::Values(FieldCase{"1234", "###,#", ' ', "1,234"}, FieldCase{"1", "#,###", '*', "****1"},
                      FieldCase{"5", "+###", ' ', "~~+5"}, FieldCase{"-5", "+###", ' ', "~~-5"},
                      FieldCase{"5", "###-", ' ', "~~5~"}, FieldCase{"-5", "###-", ' ', "~~5-"},
                      FieldCase{"5", "###+", ' ', "~~5+"}, FieldCase{"5", "$###", '*', "$**5"},
                      FieldCase{"1234", "$###", ' ', "1234"}, FieldCase{"-5", "$$###", ' ', "~~-$5"},
                      FieldCase{"3.14159", "##.##", ' ', "~3.14"}, FieldCase{"3", "##.##", ' ', "~3.00"},
                      FieldCase{".5", "##.##", ' ', "~0.50"}, FieldCase{"1234.5", "#,###.##", ' ', "1,234.50"},
                      FieldCase{"123", "##", ' ', "%3"}));

INSTANTIATE_TEST_SUITE_P(
    Details, FormatNumberFieldTest,
    ::testing::Values(FieldCase{"12.", "#,###", ' ', "~~~12"},              // a trailing point is dropped
                      FieldCase{std::string("7\0", 2), "###", ' ', "~~7"},  // a trailing NUL is not counted
                      FieldCase{"-123", "###", ' ', "%23"},                 // the sign finds no cell
                      FieldCase{"1234", "#,##", ' ', "%234"},               // the comma takes the last cell
                      FieldCase{"1234567", "#,#######", ' ', "1,234,567"},  // grouping every third digit
                      FieldCase{"-5", "###+", ' ', "~-5-"},                 // sign before and after
                      FieldCase{"2.5x9", "#.###", ' ', "2.500"},            // fraction ends at a non-digit
                      FieldCase{"1a2", "###", '*', "**2"},                  // the digits end at a non-digit
                      FieldCase{"-", "###", ' ', "~-0"},                    // no digit: a zero
                      FieldCase{"5", "#", ' ', "5"}));

TEST(FormatNumberFieldCodesTest, BadNumberTextIsOneAndBadPictureIsTwo) {
  const std::string twentyOne(21, '1');
  const std::string twenty(20, '#');
  EXPECT_EQ(FormatNumberField("", "#,###", ' ').code, 1);
  EXPECT_EQ(FormatNumberField(twentyOne, "#,###", ' ').code, 1);
  EXPECT_EQ(FormatNumberField(twentyOne, "", ' ').code, 1);  // the number text is checked first
  EXPECT_EQ(FormatNumberField("5", "", ' ').code, 2);
  EXPECT_EQ(FormatNumberField("5", twenty + "#", ' ').code, 2);
  // Twenty characters is the longest accepted for either text; the cases above show 21 refused.
  EXPECT_EQ(FormatNumberField(std::string(20, '9'), twenty, ' ').code, 0);
}

TEST(FormatNumberFieldCodesTest, OddPicturesAndNumbersKeepThePictureWidth) {
  const std::vector<std::string> pictures = {".",  "-",    "+",  "$",   "$$",     ".##",  "#.",  "-.",
                                             "+.", "$$.-", "..", ",,,", "##.##-", "$$$$", "+$-", "#.#.#"};
  // Bytes such as 0xFF are negative where char is signed, and the run of twenty nines is more than
  // an unsigned 64-bit integer holds.
  const std::vector<std::string> numbers = {
      "0",        "-",   ".",         "..", "-.-", "99999999999999999999", "-1.99", std::string(1, '\0'),
      "\xFF\x80", "  7", ".123456789"};
  for (const auto& picture : pictures)
    for (const auto& number : numbers) {
      SCOPED_TRACE(number + " through " + picture);
      const NumberField result = FormatNumberField(number, picture, '*');
      EXPECT_EQ(result.code, 0);
      EXPECT_EQ(result.field.size(), picture.size());
    }
}

// ---- WriteAt and WriteNumberField --------------------------------------------------------------------

std::size_t Offset(int page, int row, int column) {
  // Pages are 4096 bytes apart though 25 rows of 160 fill only 4000, so row 26 lies in the gap
  // after them. Rows and columns count from 1: page 0, row 2, column 80 is 160 + 158 = 318, and
  // the next cell, 320, is row 3, column 1.
  return static_cast<std::size_t>(page * 4096 + (row - 1) * 160 + (column - 1) * 2);
}

struct WriteCase {
  const char* name;
  std::string text;
  std::int16_t page, row, column, attribute;
  std::vector<std::pair<std::size_t, char>> cells;  // offsets and characters stored, nothing else
};
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class WriteAtTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteAtTest, StoresCellsAtTheirOffsetsOnly) {
  const auto& c = GetParam();
  TextScreen screen;
  // A position away from the home corner, so that a write which moved or reset the cursor shows in
  // the checks at the end.
  screen.SetCursor(5, 6);
  std::vector<std::uint8_t> expected(screen.Memory().begin(), screen.Memory().end());
  for (const auto& [offset, character] : c.cells) {
    expected[offset] = static_cast<std::uint8_t>(character);
    expected[offset + 1] = static_cast<std::uint8_t>(c.attribute & 0xFF);
  }
  WriteAt(screen, c.text, c.page, c.row, c.column, c.attribute);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), screen.Memory().begin(), screen.Memory().end()));
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 6);
}

// Cells are dropped one by one: row 0, column 80 is offset -2, so X is lost and Y lands at 0. The
// last case needs arithmetic wider than 16 bits: its offset 5320380 would wrap to 11964, inside
// display memory.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteAtTest,
    ::testing::Values(
        WriteCase{
            "PastColumn80IntoTheNextRow", "AB", 0, 2, 80, 0x1E, {{Offset(0, 2, 80), 'A'}, {Offset(0, 3, 1), 'B'}}},
        WriteCase{"PageThreeIsThreePagesOn", "Q", 3, 1, 1, 0x70, {{3 * 4096, 'Q'}}},
        WriteCase{"PageFourStoresNothing", "Q", 4, 1, 1, 0x70, {}},
        WriteCase{"NegativePageStoresNothing", "Q", -1, 1, 1, 0x70, {}},
        WriteCase{"EmptyTextStoresNothing", "", 0, 1, 1, 0x70, {}},
        WriteCase{"NulIsStored",
                  std::string("a\0b", 3),
                  0,
                  4,
                  10,
                  0x1E,
                  {{Offset(0, 4, 10), 'a'}, {Offset(0, 4, 11), '\0'}, {Offset(0, 4, 12), 'b'}}},
        WriteCase{"OnlyTheAttributesLowByte", "x", 0, 1, 1, 0x174, {{0, 'x'}}},
        WriteCase{"PastTheEndOfDisplayMemoryDropped", "XYZ", 3, 26, 48, 0x1E, {{16382, 'X'}}},
        WriteCase{"BeforeDisplayMemoryDropped", "XY", 0, 0, 80, 0x1E, {{0, 'Y'}}},
        WriteCase{"FarOutsideDropped", "XY", 0, -32768, -32768, 0x1E, {}},
        WriteCase{"ExtremePositionsOnLastPage", "XY", 3, 32767, 32767, 0x1E, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(WriteAtTest, UsesTheGivenAttributeNotTheCurrentColours) {
  TextScreen screen;
  screen.SetColours(15, 4);
  WriteAt(screen, "x", 0, 3, 3, 0x174);
  EXPECT_EQ(screen.Character(3, 3), 'x');
  EXPECT_EQ(screen.Attribute(3, 3), 0x74);
}

TEST(WriteNumberFieldTest, StoresTheFieldAndClearsECode) {
  TextScreen screen;
  // Starts non-zero, so the check proves that success stores 0 rather than leaving the variable
  // alone.
  std::int16_t ECode = 7;
  WriteNumberField(screen, 0, 6, 13, 0x1E, 32, "6144", "#,###", ECode);
  EXPECT_EQ(ECode, 0);
  std::string cells;
  for (int column = 13; column <= 17; ++column) {
    cells += static_cast<char>(screen.Character(6, column));
    EXPECT_EQ(screen.Attribute(6, column), 0x1E);
  }
  EXPECT_EQ(cells, "6,144");
}

TEST(WriteNumberFieldTest, CodesLeaveTheScreenAlone) {
  struct Bad {
    std::string number, picture;
    std::int16_t code;
  };
  for (const auto& bad : {Bad{std::string(21, '1'), "#,###", 1}, Bad{"", "#,###", 1}, Bad{"12", "", 2},
                          Bad{"12", std::string(21, '#'), 2}}) {
    // A new screen for each case, so that a stray write in one cannot hide in the snapshot taken
    // for the next.
    TextScreen screen;
    const std::vector<std::uint8_t> before(screen.Memory().begin(), screen.Memory().end());
    std::int16_t ECode = 0;
    WriteNumberField(screen, 0, 6, 13, 0x1E, 32, bad.number, bad.picture, ECode);
    EXPECT_EQ(ECode, bad.code);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.Memory().begin(), screen.Memory().end()));
  }
}

}  // namespace
}  // namespace tolvex::screen
