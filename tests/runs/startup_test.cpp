// Start-up: the frame, the command line, the existence test and the usage screen.
#include <gtest/gtest.h>

#include "support/pc_keys.h"
#include "support/run_fixture.h"
#include "support/screen_text.h"

namespace tolvex::testing {
namespace {

using keys::Escape;

class StartUpTest : public RunFixture {
 protected:
  // The usage text, as it stood on the screen, row by row from column 10.
  void ExpectUsageScreen() {
    EXPECT_EQ(FinalCells(8, 10, 50), "The correct calling syntax for TOLVEX is:");
    EXPECT_EQ(FinalCells(10, 10, 29), "TOLVEX file1 [file2]");
    EXPECT_EQ(FinalCells(13, 10, 64), "specification.  File2 is optional, and if present, will");
    EXPECT_EQ(FinalCells(20, 10, 48), "           TOLVEX to view or edit them.");
    EXPECT_EQ(FinalCells(8, 2, 9), std::string(8, ' '));
  }
};

struct UsageCase {
  const char* name;
  std::string tail;
};

class UsageTest : public StartUpTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, ShowsTheUsageScreenForFiveSeconds) {
  const std::string existing = dir_.Write("chan.nme", ChannelFile(3, {"", "A"}));
  std::string tail = GetParam().tail;
  if (auto at = tail.find("$EXISTING"); at != std::string::npos) tail.replace(at, 9, existing);
  RunOn(tail);
  ExpectUsageScreen();
  EXPECT_NEAR(Run().Elapsed(), 5.0, 0.15);
  EXPECT_FALSE(Run().State().run.CompareMode);
}

INSTANTIATE_TEST_SUITE_P(WaysToTheUsageScreen, UsageTest,
                         ::testing::Values(UsageCase{"Empty", ""}, UsageCase{"Blanks", "     "},
                                           UsageCase{"MissingFile", "NOSUCH.NME"},
                                           UsageCase{"MissingSecondFile", "$EXISTING nosuch.nme"},
                                           UsageCase{"ThreeWords", "$EXISTING $EXISTING $EXISTING"},
                                           UsageCase{"TabIsNoSeparator", "$EXISTING\t$EXISTING"},
                                           UsageCase{"Wildcard directory", "/nonexistent-dir/*.NME"}),
                         [](const auto& p) {
                           std::string name = p.param.name;
                           std::erase(name, ' ');
                           return name;
                         });

TEST_F(StartUpTest, DrawsTheFrameWithCentredTitles) {
  RunOn("");
  // After the closing scroll the title lines stand on rows 1 to 3, the separator on row 4, the bottom
  // line on row 24 and row 25 is left to DOS.
  EXPECT_EQ(RowsPicture(Run().Screen(), 1, 4),
            Picture({
                "║              TOLVEX, version 1.00, compiled Debember 19, 1992               ║ ",
                "║              another utility for SysOps from the Quillmere BBS              ║ ",
                "║                                 by Venholt                                  ║ ",
                "╠═════════════════════════════════════════════════════════════════════════════╣ ",
            }));
  EXPECT_EQ(RowsPicture(Run().Screen(), 24, 25),
            Picture({
                "╚═════════════════════════════════════════════════════════════════════════════╝ ",
                "                                                                                ",
            }));
  // The frame in the normal pair, the usage text bright: 7 and 15 on 0 map to 11 on 1 and 14 on 1.
  EXPECT_EQ(AttributesPicture(Run().Screen(), 3, 3, 1, 12), Picture({"NNNNNNNNNNNN"}));
  EXPECT_EQ(AttributesPicture(Run().Screen(), 7, 7, 10, 12), Picture({"LLL"}));
}

TEST_F(StartUpTest, LowerCaseNamesAreFoundAndUsedInUpperCase) {
  const std::string one = dir_.Write("lower.nme", ChannelFile(2, {"", "GENERAL"}));
  const std::string two = dir_.Write("other.nme", ChannelFile(2, {"", "GENERAL"}));
  Keys().Press(Escape, 1.5);  // after the loading pause, in the editor
  RunOn(one + "   " + two);
  const auto& state = Run().State().run;
  EXPECT_TRUE(state.CompareMode);
  EXPECT_EQ(state.DisplayName1, "LOWER.NME");
  EXPECT_EQ(state.DisplayName2, "OTHER.NME");
  EXPECT_EQ(state.FileStamp1.size(), 14u);
  EXPECT_EQ(state.FileStamp1[2], '/');
  EXPECT_EQ(state.FileStamp1[11], ':');
}

TEST_F(StartUpTest, ADrivePrefixNamesTheCurrentDrive) {
  const std::string one = dir_.Write("chan.nme", ChannelFile(2, {"", "GENERAL"}));
  Keys().Press(Escape, 1.5);
  RunOn("c:" + one);
  EXPECT_EQ(Run().State().run.DisplayName1, "CHAN.NME");
  EXPECT_FALSE(Run().State().run.CompareMode);
}

}  // namespace
}  // namespace tolvex::testing
