// A host's UTF-8 text as code page 437 cells: a cell for each character, its own code where the code page
// has it, the stand-in where it has not, and bytes that are not UTF-8 as the PC's characters of their codes.
#include "text/utf8_to_cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvex::text {
namespace {

struct ShownCase {
  const char* name;
  std::string utf8;
  std::string cells;
};
void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }

class Cp437FromUtf8Test : public ::testing::TestWithParam<ShownCase> {};

TEST_P(Cp437FromUtf8Test, GivesACellForEachCharacter) { EXPECT_EQ(Cp437FromUtf8(GetParam().utf8), GetParam().cells); }

INSTANTIATE_TEST_SUITE_P(Texts, Cp437FromUtf8Test,
                         ::testing::Values(ShownCase{"Ascii", "CHANNELS.NME", "CHANNELS.NME"},
                                           ShownCase{"ControlBytesStay", "A\x1b\x07Z", "A\x1b\x07Z"},
                                           ShownCase{"Umlaut", "Z\xC3\xBCRICH.NME", "Z\x81RICH.NME"},
                                           ShownCase{"LineDrawingAndGreek", "\xE2\x95\x9D\xCE\xB1", "\xBC\xE0"},
                                           // The code page's glyphs of its control codes are its characters too.
                                           ShownCase{"Smiley", "\xE2\x98\xBA.NME", "\x01.NME"},
                                           ShownCase{"NoBreakSpace", "A\xC2\xA0Z", "A\xFFZ"},
                                           ShownCase{"HanIsMissing", "\xE4\xB8\xAD\xE6\x96\x87.NME", "??.NME"},
                                           ShownCase{"EmojiIsOneStandIn", "\xF0\x9F\x98\x80", "?"},
                                           ShownCase{"EuroIsMissing", "\xE2\x82\xAC", "?"},
                                           ShownCase{"C1ControlIsMissing", "\xC2\x9B", "?"},
                                           // Not UTF-8: each byte as it is, the PC's character of that code.
                                           ShownCase{"LoneByte",
                                                     "A\x9B"
                                                     "2J",
                                                     "A\x9B"
                                                     "2J"},
                                           ShownCase{"Latin1", "Z\xFCRICH", "Z\xFCRICH"},
                                           ShownCase{"CutShort", "A\xE2\x95", "A\xE2\x95"},
                                           ShownCase{"Overlong", "\xC0\xAF", "\xC0\xAF"}),
                         [](const auto& named) { return std::string(named.param.name); });

}  // namespace
}  // namespace tolvex::text
