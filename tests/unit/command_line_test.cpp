/*
 * Splits command tails into two file names, folded to upper case or kept as typed, and cuts paths
 * down to the name shown for them. A table drives the folded split, and direct calls check the
 * other two functions.
 */
#include "control/command_line.h"

#include <gtest/gtest.h>

namespace tolvex::control {
namespace {

struct SplitCase {
  const char* tail;
  bool usage;
  const char* file1;
  const char* file2;
};
void PrintTo(const SplitCase& c, std::ostream* out) { *out << '"' << c.tail << '"'; }

class SplitCommandTailTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandTailTest, SplitsAtTheFirstBlank) {
  const auto& c = GetParam();
  const auto names = SplitCommandTail(c.tail);
  ASSERT_EQ(!names.has_value(), c.usage);
  // A blank tail has passed the check above with no value, so there is nothing left to compare and
  // names must not be dereferenced.
  if (!names) return;
  EXPECT_EQ(names->FileName1, c.file1);
  EXPECT_EQ(names->FileName2, c.file2);
}

// Only the first run of blanks separates, so "a b c" gives A and "B C". A tab does not split, and
// the two UTF-8 bytes of é pass unfolded.
INSTANTIATE_TEST_SUITE_P(
    Tails, SplitCommandTailTest,
    ::testing::Values(SplitCase{"", true, "", ""}, SplitCase{"     ", true, "", ""},
                      SplitCase{"channels.nme", false, "CHANNELS.NME", ""}, SplitCase{"  a.nme   ", false, "A.NME", ""},
                      SplitCase{"a.nme     b.nme", false, "A.NME", "B.NME"}, SplitCase{"a b c", false, "A", "B C"},
                      SplitCase{"a\tb", false, "A\tB", ""},
                      SplitCase{"c:\\bbs\\Caf\xc3\xa9.nme", false, "C:\\BBS\\CAF\xc3\xa9.NME", ""}));

TEST(SplitTypedTailTest, KeepsTheNamesAsTyped) {
  const auto names = SplitTypedTail("  c:\\bbs\\Chan.nme   other b.NME ");
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->FileName1, "c:\\bbs\\Chan.nme");
  EXPECT_EQ(names->FileName2, "other b.NME");
  EXPECT_FALSE(SplitTypedTail("   ").has_value());
}

// A forward slash cuts as a backslash does, but a drive colon does not. A path that ends in a
// separator leaves an empty name.
TEST(DisplayNameOfTest, DropsEverythingUpToTheLastBackslash) {
  EXPECT_EQ(DisplayNameOf("C:\\BBS\\CHANNELS.NME"), "CHANNELS.NME");
  EXPECT_EQ(DisplayNameOf("C:CHANNELS.NME"), "C:CHANNELS.NME");
  EXPECT_EQ(DisplayNameOf("BBS\\"), "");
  EXPECT_EQ(DisplayNameOf("/TMP/X/CHANNELS.NME"), "CHANNELS.NME");
  EXPECT_EQ(DisplayNameOf("BUILD/SCRATCH\\A.NME"), "A.NME");
}

}  // namespace
}  // namespace tolvex::control
