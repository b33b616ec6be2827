// Start-up: the frame, the command line, the existence test and the usage screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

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
  // What the run says after the screen is gone, without "tolvex: ".
  std::vector<std::string> notes;
};
void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class UsageTest : public StartUpTest, public ::testing::WithParamInterface<UsageCase> {
 protected:
  // $EXISTING stands for a channel file's whole name, $DIR for the directory it is in.
  std::string Filled(std::string text) {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"$EXISTING", existing_},
                                      std::pair<std::string, std::string>{"$DIR", dir_.Path().string()}})
      for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
  }
  std::string existing_ = dir_.Write("chan.nme", ChannelFile(3, {"", "A"}));
};

TEST_P(UsageTest, ShowsTheUsageScreenForFiveSeconds) {
  dir_.Write(".hidden.nme", ChannelFile(3, {"", "A"}));
  RunOn(Filled(GetParam().tail));
  ExpectUsageScreen();
  EXPECT_NEAR(Run().Elapsed(), 5.0, 0.15);
  EXPECT_FALSE(Run().State().run.CompareMode);
  std::vector<std::string> notes;
  for (const std::string& note : GetParam().notes) notes.push_back(Filled(note));
  EXPECT_EQ(Run().Program().Notes(), notes);
}

INSTANTIATE_TEST_SUITE_P(
    WaysToTheUsageScreen, UsageTest,
    ::testing::Values(
        UsageCase{"Empty", "", {}}, UsageCase{"Blanks", "     ", {}},
        UsageCase{"MissingFile", "NoSuch.nme", {"NoSuch.nme was not found: there is no ordinary file of that name"}},
        UsageCase{"MissingSecondFile",
                  "$EXISTING nosuch.nme",
                  {"nosuch.nme was not found: there is no ordinary file of that name"}},
        UsageCase{"ThreeWords",
                  "$EXISTING $EXISTING $EXISTING",
                  {"$EXISTING $EXISTING was not found: a directory on its path does not exist"}},
        UsageCase{"TabIsNoSeparator",
                  "$EXISTING\t$EXISTING",
                  {"$EXISTING\t$EXISTING was not found: a directory on its path does not exist"}},
        UsageCase{"Wildcard directory",
                  "/nonexistent-dir/*.NME",
                  {"/nonexistent-dir/*.NME was not found: a directory on its path does not exist"}},
        UsageCase{"DirectoryAsFile", "$DIR", {"$DIR was not found: there is no ordinary file of that name"}},
        // A dot file that is there, and one that is not: either way hidden, never opened.
        UsageCase{"DotFile",
                  "$DIR/.hidden.nme",
                  {"$DIR/.hidden.nme was not found: files whose names begin with a dot count as "
                   "hidden, and hidden files are not opened"}},
        UsageCase{"MissingDotFileAsSecond",
                  "$EXISTING c:.nothing",
                  {"c:.nothing was not found: files whose names begin with a dot count as hidden, "
                   "and hidden files are not opened"}},
        UsageCase{"DotDirectory", "..", {".. was not found: there is no ordinary file of that name"}}),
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

// Names that differ only in case at some step of a path: the one as typed is the file, looked up (its date
// in the header) and written; a name not there as typed takes the first match in byte order.
TEST_F(StartUpTest, ANameAsTypedWinsAtEveryStepOverNamesThatDifferInCase) {
  namespace fs = std::filesystem;
  const fs::path root = dir_.Path();
  const struct {
    const char* at;
    int year;
  } files[] = {{"sub/chan.nme", 2001}, {"sub/CHAN.NME", 2002}, {"Sub/chan.nme", 2003}, {"Sub/Chan.nme", 2004}};
  const std::string before = ChannelFile(2, {"", "OLD"});
  const struct {
    std::string typed;
    const char* file;  // the one written
  } cases[] = {
      {"sub/chan.nme", "sub/chan.nme"},
      {"Sub/chan.nme", "Sub/chan.nme"},
      {"sub/CHAN.NME", "sub/CHAN.NME"},
      {"Sub/Chan.nme", "Sub/Chan.nme"},
      // Neither part there as typed: Sub before sub, Chan before chan.
      {"SUB/CHAN.NME", "Sub/Chan.nme"},
      {"sUB/cHAN.NME", "Sub/Chan.nme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    int year = 0;
    for (const auto& f : files) {
      fs::create_directories((root / f.at).parent_path());
      dir_.Write(f.at, before);
      struct tm local {};
      local.tm_year = f.year - 1900;
      local.tm_mon = 5;
      local.tm_mday = 15;
      local.tm_hour = 12;
      local.tm_isdst = -1;
      const timespec stamps[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, (root / f.at).c_str(), stamps, 0), 0);
      if (std::string(f.at) == c.file) year = f.year;
    }
    Make();
    PressAfterLoading({keys::Insert});
    Keys().Type("NEW");
    Keys().Press(keys::Enter);
    Keys().Press(keys::F10);
    Keys().Press(platform::KeystrokeForCharacter('Y'));
    RunOn((root / c.typed).string());
    EXPECT_EQ(Run().State().run.FileStamp1.substr(6, 2), std::to_string(year).substr(2)) << "the date of another file";
    for (const auto& f : files)
      EXPECT_EQ(dir_.Read(f.at), std::string(f.at) == c.file ? ChannelFile(2, {"", "NEW"}) : before) << f.at;
  }
}

// Two names that differ only in case name two files in comparison mode, each the one typed: the copy
// across goes into the second, and neither is taken for the other.
TEST_F(StartUpTest, TwoNamesThatDifferOnlyInCaseAreTheTwoFilesTyped) {
  const std::string lower = dir_.Write("chan.nme", ChannelFile(2, {"", "LOWER"}));
  const std::string upper = dir_.Write("CHAN.NME", ChannelFile(2, {"", "UPPER"}));
  PressAfterLoading({keys::Right, keys::F10, platform::KeystrokeForCharacter('Y')});
  RunOn(lower + " " + upper);
  EXPECT_EQ(dir_.Read("chan.nme"), ChannelFile(2, {"", "LOWER"}));
  EXPECT_EQ(dir_.Read("CHAN.NME"), ChannelFile(2, {"", "LOWER"})) << "file 2 was not the file typed";
  EXPECT_EQ(Run().Program().Notes(), std::vector<std::string>{}) << "both names were taken for one file";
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
