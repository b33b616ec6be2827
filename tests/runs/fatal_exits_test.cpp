// The fatal exits: the ECode error line, the error report, and the memory check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/run_fixture.h"
#include "support/screen_text.h"

namespace tolvex::testing {
namespace {

namespace keys = platform::keys;

class FatalExitTest : public RunFixture {
 protected:
  std::string ReadOnly(const std::string& name, const std::string& bytes) {
    const auto path = dir_.Write(name, bytes);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    return path;
  }
  // The text centred on a row of the final screen.
  void ExpectCentred(int row, const std::string& text) {
    const int first = 40 - static_cast<int>(text.size()) / 2;
    EXPECT_EQ(FinalCells(row, first, first + static_cast<int>(text.size()) - 1), text);
  }
};

TEST_F(FatalExitTest, AReadOnlyFileOneEndsOnTheECodeLineAtOnce) {
  const auto file = ReadOnly("ro.nme", ChannelFile(3, {"", "A"}));
  RunOn(file);
  // Rows 21 to 23 cleared and the line centred on row 22, all moved up one row by the closing scroll.
  EXPECT_EQ(RowsPicture(Run().Screen(), 20, 22), Picture({
                                                     "║                                                                             ║ ",
                                                     "║                       ECode error: 261, Element: 6145                       ║ ",
                                                     "║                                                                             ║ ",
                                                 }));
  EXPECT_EQ(Run().Elapsed(), 0.0);
}

TEST_F(FatalExitTest, FileTwoFailingAfterAnEmptyFileOneShowsElementMinusOne) {
  const auto one = dir_.Write("empty.nme", "");
  const auto two = ReadOnly("ro.nme", ChannelFile(3, {"", "A"}));
  RunOn(one + " " + two);
  ExpectCentred(22, "ECode error: 261, Element:-1");
  // The progress message of file 1 stays, the one of file 2 was never shown.
  ExpectCentred(8, "Reading file 1");
  EXPECT_EQ(FinalRow(10).find("Reading file 2"), std::string::npos);
}

TEST_F(FatalExitTest, ATableThatCannotBeAllocatedShowsTheErrorReport) {
  // A far heap too small for the table's index: the record store refuses it.
  platform::MemoryLayout small;
  small.farHeapBytes = 40000;
  Make({.memory = small});
  const auto file = dir_.Write("a.nme", ChannelFile(3, {"", "A"}));
  RunOn(file);
  EXPECT_EQ(RowsPicture(Run().Screen(), 21, 22), Picture({
                                                     "║                 >>PLEASE WRITE DOWN THE ERROR INFORMATION<<                 ║ ",
                                                     "║          Program will terminate in 15 seconds - or strike any key           ║ ",
                                                 }));
  EXPECT_NEAR(Run().Elapsed(), 15.0, 0.15);
  EXPECT_EQ(FinalRow(21).find("ECode"), std::string::npos);
}

TEST_F(FatalExitTest, AFarHeapThatCannotBeSizedEndsWithUnableToUseSetmem) {
  // No free memory behind a far heap smaller than what the program keeps: it cannot be sized as asked.
  platform::MemoryLayout tight;
  tight.farHeapBytes = 8000;
  tight.totalParagraphs = tight.systemParagraphs + tight.programParagraphs + 500;
  Make({.memory = tight});
  const auto file = dir_.Write("a.nme", ChannelFile(3, {"", "A"}));
  RunOn(file);
  EXPECT_EQ(FinalCells(22, 30, 49), "Unable to use Setmem");
  EXPECT_EQ(Run().Elapsed(), 0.0);
  EXPECT_EQ(dir_.Read("a.nme"), ChannelFile(3, {"", "A"}));
}

TEST_F(FatalExitTest, AChannelBeyondTheTableEndsTheRunWhenTheEditorFetchesIt) {
  // Unnamed records beyond channel 6144 load, but the editor cannot fetch them.
  const auto file = dir_.Write("long.nme", ChannelFile(6200, {"", "FIRST"}));
  Keys().Press(keys::End, 1.5);
  Keys().Press(platform::KeystrokeForCharacter('z'), 2.0);  // ends the 15-second report
  RunOn(file);
  ExpectCentred(22, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  const auto& flags = Run().Program().State().ChangeFlags;
  EXPECT_TRUE(std::all_of(flags.begin(), flags.end(), [](auto flag) { return flag == 0; }));
  EXPECT_EQ(dir_.Read("long.nme"), ChannelFile(6200, {"", "FIRST"}));
}

TEST_F(FatalExitTest, ANamedRecordBeyondTheTableEndsTheLoad) {
  std::string bytes = ChannelFile(6146);
  bytes.replace(6145 * 11, 3, "BAD");
  const auto file = dir_.Write("bad.nme", bytes);
  RunOn(file);
  ExpectCentred(22, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  EXPECT_EQ(dir_.Read("bad.nme"), bytes);
}

}  // namespace
}  // namespace tolvex::testing
