// Outside text on the terminal: control bytes and what is not text escaped, printable text kept.
#include "text/outside_text.h"

#include <gtest/gtest.h>

namespace tolvex::platform {
namespace {

struct EscapeCase {
  const char* label;
  // Views into string literals, which live as long as the program. A text with a zero byte needs
  // its length given, as the controls case does with 4; a view made from the bare literal would
  // stop at that byte.
  std::string_view text;
  bool utf8;
  std::string_view expected;
};
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.label; }

class EscapeTable : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTable, ShowsEveryByteHarmlessly) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(text::Escaped(c.text, c.utf8), c.expected);
}

// Being valid UTF-8 is not enough to be kept: c2 9b encodes a control character and e2 80 ae a
// mark that reverses text direction, so both are escaped byte by byte, as are overlong, surrogate
// and cut-short sequences. The flag decides for ordinary letters: c3 bc stays whole with UTF-8 and
// becomes \xc3\xbc without. Some literals are split because a hex escape takes in every hex digit
// that follows, so \x9b and 2 would run together.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeTable,
    ::testing::Values(EscapeCase{"plain", "cannot drive \"xterm\"", true, "cannot drive \"xterm\""},
                      EscapeCase{"title_setting", "x\x1b]0;PWNED\x07", true, "x\\e]0;PWNED\\x07"},
                      EscapeCase{"csi_byte",
                                 "a\x9b"
                                 "2Jb",
                                 true, "a\\x9b2Jb"},
                      EscapeCase{"c1_in_utf8",
                                 "a\xc2\x9b"
                                 "2J",
                                 true, "a\\xc2\\x9b2J"},
                      EscapeCase{"text_in_utf8",
                                 "Gr\xc3\xbc\xc3\x9f"
                                 "e \xe2\x95\x94",
                                 true,
                                 "Gr\xc3\xbc\xc3\x9f"
                                 "e \xe2\x95\x94"},
                      EscapeCase{"text_without_utf8", "Gr\xc3\xbc", false, "Gr\\xc3\\xbc"},
                      EscapeCase{"reordering_mark",
                                 "a\xe2\x80\xae"
                                 "b",
                                 true, "a\\xe2\\x80\\xaeb"},
                      EscapeCase{"overlong", "\xc0\xaf", true, "\\xc0\\xaf"},
                      EscapeCase{"surrogate", "\xed\xa0\x80", true, "\\xed\\xa0\\x80"},
                      EscapeCase{"cut_short", "a\xe2\x80", true, "a\\xe2\\x80"},
                      EscapeCase{"controls", std::string_view("\0\t\n\x7f", 4), true, "\\x00\\x09\\x0a\\x7f"},
                      EscapeCase{"backslash_stays", "C:\\BBS\\CHANNELS.NME", true, "C:\\BBS\\CHANNELS.NME"}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace tolvex::platform
