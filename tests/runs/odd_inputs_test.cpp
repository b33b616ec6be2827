// Odd inputs, each with a clear outcome and never a crash or a hang: names that are no regular file,
// names with control bytes, over-long paths, symlink loops, files without permissions, the same file
// named twice, files that another program changes while TOLVEX runs, and names whose bytes would be
// control sequences anywhere but in display cells.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "channels/channel_record.h"
#include "support/faulty_file_system.h"
#include "support/pc_keys.h"
#include "support/run_fixture.h"
#include "support/virtual_run.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;
using platform::KeystrokeForCharacter;

constexpr const char* kUsage = "The correct calling syntax for TOLVEX is:";
constexpr const char* kCancelled = "TOLVEX operation cancelled at your request - exiting.";
constexpr const char* kUpdated = "Files have been updated.";
constexpr int kNameColumn = 31;  // file 1's name cells in the list

class OddInputTest : public RunFixture {
 protected:
  std::string Sample() { return ChannelFile(20, {"", "GENERAL", "SYSOPS", "NEWS"}); }
  bool FinalShows(int row, const std::string& text) { return FinalRow(row).find(text) != std::string::npos; }
  // Runs on a tail the operator leaves with ESC, if the editor is ever reached.
  void RunEscaping(const std::string& tail) {
    Keys().Press(keys::Escape, 1.5);
    ASSERT_EQ(Run().Run(tail), 0);
  }
};

// Names that exist but are no regular file are not found: the usage screen, after its 5 seconds.
TEST_F(OddInputTest, DirectoriesFifosAndDevicesShowTheUsageScreen) {
  const auto file = dir_.Write("a.nme", Sample());
  const std::string fifo = (dir_.Path() / "pipe.nme").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(dir_.Path() / "sub.nme");
  const std::string directory = (dir_.Path() / "sub.nme").string();
  for (const std::string& tail : {directory, directory + "/", fifo, std::string("/dev/null"), file + " " + fifo,
                                  file + " /dev/null", file + " " + directory}) {
    SCOPED_TRACE(tail);
    Make();
    ASSERT_EQ(Run().Run(tail), 0);
    EXPECT_TRUE(FinalShows(8, kUsage));
    EXPECT_NEAR(Run().Elapsed(), 5.0, 0.1);
  }
  EXPECT_EQ(dir_.Read("a.nme"), Sample());
}

// A wildcard passes the look-up on a regular file, but the literal name is a FIFO: the open is refused
// (access denied) before the FIFO is ever opened, so nothing blocks.
TEST_F(OddInputTest, AFifoBehindAWildcardEndsOnTheECodeLine) {
  dir_.Write("fa.nme", Sample());
  const std::string fifo = (dir_.Path() / "F*.NME").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  RunEscaping(fifo);
  EXPECT_TRUE(FinalShows(22, "ECode error: 261, Element: 6145"));
  EXPECT_EQ(dir_.Read("fa.nme"), Sample());
}

// Control bytes and bytes that are no UTF-8 are ordinary name characters: found, loaded, saved, and
// shown in the header as the cells of their code page 437 glyphs.
TEST_F(OddInputTest, NamesWithControlBytesAndInvalidUtf8AreOrdinaryNames) {
  for (const std::string& name :
       {std::string("\x01\x1B[31M\x07.NME"), std::string("\xFF\xFE\xC0\x80.NME"), std::string("TAB\tNAME"),
        std::string("\x9B"
                    "2J\x7F")}) {
    SCOPED_TRACE(::testing::PrintToString(name));
    const auto path = dir_.Write(name, Sample());
    Make();
    Keys().Press(keys::Delete, 1.5);  // channel 1
    Keys().Press(keys::F10);
    Keys().Press(KeystrokeForCharacter('Y'));
    RunOn(path);
    EXPECT_TRUE(FinalShows(14, kUpdated));
    // The header shows the display name from column 30; Shutdown moved it up one row.
    EXPECT_EQ(FinalCells(6, 30, 29 + static_cast<int>(name.size())), name);
    std::string expected = Sample();
    expected.replace(11, 11, std::string(11, '\0'));
    EXPECT_EQ(dir_.Read(name), expected);
  }
}

// Paths are the host's to judge: up to 4,095 bytes reach the file, 4,096 bytes and more are refused by
// the host and the file counts as not found.
TEST_F(OddInputTest, OverLongPathsAreNotFound) {
  dir_.Write("a.nme", Sample());
  dir_.Write("ab.nme", Sample());
  const std::string base = dir_.Path().string();
  // The directory, "/." as often as it takes, and a name of the length that makes up the rest.
  auto pathOf = [&](std::size_t length) {
    const std::string name = (length - base.size()) % 2 == 0 ? "/a.nme" : "/ab.nme";
    std::string path = base;
    while (path.size() + name.size() < length) path += "/.";
    return path + name;
  };
  for (const std::size_t length : {4000u, 4095u, 4096u, 4097u, 10000u}) {
    SCOPED_TRACE(length);
    const std::string path = pathOf(length);
    ASSERT_EQ(path.size(), length);
    Make();
    RunEscaping(path);
    EXPECT_TRUE(FinalShows(length < 4096 ? 14 : 8, length < 4096 ? kCancelled : kUsage));
  }
  // A single component far beyond what a directory entry takes.
  Make();
  RunEscaping(base + "/" + std::string(5000, 'A'));
  EXPECT_TRUE(FinalShows(8, kUsage));
  EXPECT_EQ(dir_.Read("a.nme"), Sample());
}

TEST_F(OddInputTest, SymlinkLoopsAndDanglingLinksAreNotFound) {
  const fs::path& d = dir_.Path();
  fs::create_symlink(d / "loop2", d / "loop1");
  fs::create_symlink(d / "loop1", d / "loop2");
  fs::create_symlink(d / "self", d / "self");
  fs::create_symlink(d / "nowhere", d / "dangling");
  fs::create_symlink(d / "loop1", d / "through");
  for (const char* name : {"loop1", "self", "dangling", "through/a.nme"}) {
    SCOPED_TRACE(name);
    Make();
    RunEscaping((d / name).string());
    EXPECT_TRUE(FinalShows(8, kUsage));
  }
}

// A file without any write bit is read-only and refused for reading and writing (261), even to root.
// Without the read bit only, root may still open it and the run goes on; anyone else gets 261.
TEST_F(OddInputTest, FilesWithoutPermissionsEndOnTheECodeLineOrLoadForRoot) {
  const auto none = dir_.Write("none.nme", Sample());
  const auto writeOnly = dir_.Write("wo.nme", Sample());
  ASSERT_EQ(chmod(none.c_str(), 0), 0);
  ASSERT_EQ(chmod(writeOnly.c_str(), 0200), 0);

  RunEscaping(none);
  EXPECT_TRUE(FinalShows(22, "ECode error: 261, Element: 6145"));

  Make();
  RunEscaping(writeOnly);
  if (geteuid() == 0) {
    EXPECT_TRUE(FinalShows(14, kCancelled));
    EXPECT_EQ(Run().State().table.HighestChannel, 19);
  } else {
    EXPECT_TRUE(FinalShows(22, "ECode error: 261, Element: 6145"));
  }
  chmod(none.c_str(), 0644);
  chmod(writeOnly.c_str(), 0644);
  EXPECT_EQ(dir_.Read("none.nme"), Sample());
  EXPECT_EQ(dir_.Read("wo.nme"), Sample());
}

// The same file as file 1 and file 2: both halves load it, the columns show no difference, and saving
// writes file 1's changed records and then file 2's into it, so a channel changed in both columns ends
// with file 2's name.
TEST_F(OddInputTest, TheSameFileNamedTwiceTakesBothHalvesChanges) {
  const auto file = dir_.Write("same.nme", Sample());
  Keys().Press(keys::Insert, 1.5);  // channel 1, column 1
  Keys().Type("LEFT");
  Keys().Press(keys::Enter);
  Keys().Press(keys::Tab);
  Keys().Press(keys::Insert);  // channel 1, column 2
  Keys().Type("RIGHT");
  Keys().Press(keys::Enter);
  Keys().Press(keys::Down);
  Keys().Press(keys::Down);
  Keys().Press(keys::Delete);  // channel 3, column 2
  Keys().Press(keys::Tab);
  Keys().Press(keys::Up);
  Keys().Press(keys::Delete);  // channel 2, column 1
  Keys().Press(keys::F10);
  Keys().Press(KeystrokeForCharacter('Y'));
  RunOn(file + " " + file);
  EXPECT_TRUE(FinalShows(14, kUpdated));
  EXPECT_EQ(dir_.Read("same.nme"), ChannelFile(20, {"", "RIGHT", "", ""}));
}

// Two names of one file, however they are given, are told apart from two files after a run that wrote
// to it: the note says where the columns' changes went. A run that writes nothing says nothing.
TEST_F(OddInputTest, TwoNamesOfOneFileAreToldAfterARunThatWroteToIt) {
  const auto file = dir_.Write("same.nme", Sample());
  fs::create_hard_link(file, dir_.Path() / "hard.nme");
  fs::create_symlink(file, dir_.Path() / "soft.nme");
  const auto other = dir_.Write("other.nme", Sample());
  const std::string rest =
      ": the changes of both columns were written to it, and a channel changed in both columns holds the name "
      "from file 2's column";
  struct Case {
    std::string second;
    char answer;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {file, 'Y', {"file 1 and file 2 are both SAME.NME" + rest}},
      {(dir_.Path() / "hard.nme").string(), 'Y', {"SAME.NME and HARD.NME are the same file" + rest}},
      {(dir_.Path() / "soft.nme").string(), 'Y', {"SAME.NME and SOFT.NME are the same file" + rest}},
      {(dir_.Path() / "soft.nme").string(), 'N', {}},
      // Told apart as typed, since in upper case they are one name.
      {(dir_.Path() / "SAME.NME").string(),
       'Y',
       {file + " and " + (dir_.Path() / "SAME.NME").string() + " are the same file" + rest}},
      {other, 'Y', {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second + " " + c.answer);
    dir_.Write("same.nme", Sample());
    Make();
    Keys().Press(keys::Delete, 1.5);  // channel 1, column 1
    Keys().Press(keys::Tab);
    Keys().Press(keys::Down);
    Keys().Press(keys::Delete);  // channel 2, column 2
    Keys().Press(keys::F10);
    Keys().Press(KeystrokeForCharacter(static_cast<std::uint8_t>(c.answer)));
    RunOn(file + " " + c.second);
    EXPECT_EQ(Run().Program().Notes(), c.notes);
  }
}

// A file that ends in a piece of fewer than 11 bytes, in comparison mode with a longer file. A record
// written beyond the piece fills the gap with zero bytes, so the piece becomes part of a record, which may
// read as a name nobody gave: the run says so after the screen. A record written over the piece takes it in
// whole, and a channel cleared beyond the end is not written at all, as it reads as unassigned already.
TEST_F(OddInputTest, APieceAtTheEndThatBecomesPartOfARecordIsToldAfterTheRun) {
  const std::string piece = ChannelFile(3, {"", "ONE", "TWO"}) + "JUNK";
  const std::string longer = ChannelFile(10, {"", "ONE", "TWO", "THREE", "", "FIVE"});
  const std::string junk = std::string("JUNK") + std::string(7, '\0');  // channel 3, named JUNK
  struct Case {
    const char* name;
    std::vector<platform::Keystroke> keys;  // from channel 1, column 1
    std::string after;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"copied beyond it",
       {keys::Down, keys::Down, keys::Down, keys::Down, keys::Left},
       ChannelFile(3, {"", "ONE", "TWO"}) + junk + std::string(11, '\0') + channels::RecordOf("FIVE"),
       {"JUNK.NME: the 4 bytes after its last record become part of channel 3"}},
      {"copied over it and beyond it",
       {keys::Down, keys::Down, keys::Left, keys::Down, keys::Down, keys::Left},
       ChannelFile(6, {"", "ONE", "TWO", "THREE", "", "FIVE"}),
       {}},
      {"copied over it", {keys::Down, keys::Down, keys::Left}, ChannelFile(4, {"", "ONE", "TWO", "THREE"}), {}},
      {"cleared beyond it", {keys::Down, keys::Down, keys::Down, keys::Down, keys::Delete}, piece, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto one = dir_.Write("junk.nme", piece);
    const auto two = dir_.Write("long.nme", longer);
    Make();
    Keys().Press(c.keys.front(), 1.5);
    for (std::size_t k = 1; k < c.keys.size(); ++k) Keys().Press(c.keys[k]);
    Keys().Press(keys::F10);
    Keys().Press(KeystrokeForCharacter('Y'));
    RunOn(one + " " + two);
    EXPECT_TRUE(FinalShows(14, kUpdated));
    EXPECT_EQ(dir_.Read("junk.nme"), c.after);
    EXPECT_EQ(dir_.Read("long.nme"), longer);
    EXPECT_EQ(Run().Program().Notes(), c.notes);
  }
}

// A write beyond the piece that fails on a full disk after an earlier one beyond it took the piece in: the
// piece is part of a record all the same, and the run says so beside the failure.
TEST_F(OddInputTest, APieceTakenInBeforeAFailedWriteIsToldToo) {
  const std::string piece = ChannelFile(3, {"", "ONE", "TWO"}) + "JUNK";
  const std::string longer = ChannelFile(10, {"", "ONE", "TWO", "THREE", "", "FIVE", "", "SEVEN"});
  const auto one = dir_.Write("junk.nme", piece);
  const auto two = dir_.Write("long.nme", longer);
  FaultyFileSystem host;
  host.Fail(HostCall::Reserve, 2, ENOSPC);  // channel 7's record, after channel 5's
  Make({.host = &host});
  Keys().Press(keys::Down, 1.5);
  for (const platform::Keystroke key : {keys::Down, keys::Down, keys::Down, keys::Left, keys::Down, keys::Down,
                                        keys::Left, keys::F10, KeystrokeForCharacter('Y')})
    Keys().Press(key);
  RunOn(one + " " + two);
  EXPECT_TRUE(FinalShows(22, "ECode error: 295, Element: 7")) << FinalRow(22);
  EXPECT_EQ(dir_.Read("junk.nme"), ChannelFile(3, {"", "ONE", "TWO"}) + "JUNK" + std::string(7, '\0') +
                                       std::string(11, '\0') + channels::RecordOf("FIVE"));
  const std::vector<std::string> notes = Run().Program().Notes();
  const std::string piece3 = "JUNK.NME: the 4 bytes after its last record become part of channel 3";
  EXPECT_TRUE(std::find(notes.begin(), notes.end(), piece3) != notes.end())
      << "a name nobody gave went unsaid; the run said:\n"
      << ::testing::PrintToString(notes);
}

// Records that went to a file another program renamed away meanwhile took in that file's piece, not one
// of the file the name leads to now: of that nothing is said but where the records went.
TEST_F(OddInputTest, APieceOfAFileThatLostItsNameIsNotTold) {
  const auto one = dir_.Write("junk.nme", ChannelFile(3, {"", "ONE", "TWO"}) + "JUNK");
  const auto two = dir_.Write("long.nme", ChannelFile(10, {"", "ONE", "TWO", "THREE", "", "FIVE"}));
  FaultyFileSystem host;
  host.beforeCall = [&](HostCall call) {
    if (call != HostCall::Write || host.Calls(HostCall::Write) != 0) return;
    dir_.Write("new.tmp", ChannelFile(2, {"", "NEWFILE"}));
    std::filesystem::rename(dir_.Path() / "new.tmp", one);
  };
  Make({.host = &host});
  Keys().Press(keys::Down, 1.5);
  for (const platform::Keystroke key :
       {keys::Down, keys::Down, keys::Down, keys::Left, keys::F10, KeystrokeForCharacter('Y')})
    Keys().Press(key);
  RunOn(one + " " + two);
  EXPECT_TRUE(FinalShows(22, "ECode error: 258, Element: 5")) << FinalRow(22);
  EXPECT_EQ(Run().Program().Notes(),
            std::vector<std::string>{"JUNK.NME was replaced or deleted by another program while the changes were "
                                     "written: they went to the file it named before, not to the one it names now "
                                     "(code 258, file not found)"});
}

// Another program changes the file while TOLVEX runs (just before F10), in records TOLVEX did not change:
// only the records TOLVEX changed are written, everything the other program wrote survives, and a record
// cleared beyond a shrunken end is not written at all: it reads as unassigned already. (A record changed by
// both is the conflict that other_writers_test holds.)
TEST_F(OddInputTest, AFileChangedUnderTheRunKeepsWhatTheOtherProgramWrote) {
  struct Case {
    const char* name;
    std::string meanwhile;  // the file as the other program leaves it
    std::string expected;
  };
  std::string grown = Sample() + ChannelFile(10, {"ADDED20", "ADDED21"});
  grown.replace(7 * 11, 5, "OTHER");
  grown.replace(15 * 11, 4, "GONE");  // as TOLVEX loaded it
  std::string grownExpected = grown;
  grownExpected.replace(2 * 11, 11, "FRESH" + std::string(6, '\0'));
  grownExpected.replace(15 * 11, 11, std::string(11, '\0'));
  const std::string shrunk = ChannelFile(5, {"", "GENERAL", "SYSOPS", "NEWS", "KEPT"}) + "\x01\x02";
  std::string shrunkExpected = shrunk;
  shrunkExpected.replace(2 * 11, 11, "FRESH" + std::string(6, '\0'));
  const Case cases[] = {{"grown", grown, grownExpected}, {"shrunk", shrunk, shrunkExpected}};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sample = Sample();
    sample.replace(15 * 11, 4, "GONE");
    const auto file = dir_.Write("live.nme", sample);
    VirtualRun run;
    run.Front().Press(keys::Down, 1.5);
    run.Front().Press(keys::Insert);  // channel 2
    run.Front().Type("FRESH");
    run.Front().Press(keys::Enter);
    run.Front().Press(keys::PageDown);  // channel 17
    run.Front().Press(keys::Up);
    run.Front().Press(keys::Up);
    run.Front().Press(keys::Delete);  // channel 15
    run.Front().Press(keys::F10);
    run.Front().Press(KeystrokeForCharacter('Y'));
    bool changed = false;
    run.Front().beforeWait = [&](std::optional<double> until) {
      if (until || changed || run.Front().KeysLeft() != 2) return;
      dir_.Write("live.nme", c.meanwhile);  // in place: TOLVEX keeps its handle to the same file
      changed = true;
    };
    ASSERT_EQ(run.Run(file), 0);
    EXPECT_TRUE(changed);
    EXPECT_NE(run.Row(13).find(kUpdated), std::string::npos);
    EXPECT_EQ(dir_.Read("live.nme"), c.expected);
  }
}

// A file replaced under the run (a new file renamed over the name) or deleted is not the file TOLVEX has
// open: the update writes nothing to either, ends on the ECode line with 258 (file not found) and the
// channel it was about to write, and says so after the run. In comparison mode both files are checked
// before any record is written, so a replaced file 2 leaves file 1 untouched too.
TEST_F(OddInputTest, AFileReplacedOrDeletedUnderTheRunIsNotWrittenAndTheRunSaysSo) {
  struct Case {
    const char* name;
    bool compare;
    bool deleted;
  };
  const std::string replacement = ChannelFile(3, {"", "NEWFILE"});
  for (const Case& c : {Case{"replaced", false, false}, Case{"deleted", false, true},
                        Case{"file 2 replaced", true, false}, Case{"file 2 deleted", true, true}}) {
    SCOPED_TRACE(c.name);
    const auto one = dir_.Write("one.nme", Sample());
    const auto live = dir_.Write("live.nme", Sample());
    // A second name for the file TOLVEX opens, to see what reaches it once its own name has gone.
    fs::remove(dir_.Path() / "opened.keep");
    fs::create_hard_link(live, dir_.Path() / "opened.keep");
    VirtualRun run;
    run.Front().Press(keys::Down, 1.5);
    run.Front().Press(keys::Delete);  // channel 2 in file 1
    if (c.compare) {
      run.Front().Press(keys::Down);
      run.Front().Press(keys::Tab);
      run.Front().Press(keys::Delete);  // channel 3 in file 2
    }
    run.Front().Press(keys::F10);
    run.Front().Press(KeystrokeForCharacter('Y'));
    run.Front().beforeWait = [&](std::optional<double> until) {
      if (until || run.Front().KeysLeft() != 2) return;
      if (c.deleted) {
        fs::remove(live);
      } else {
        dir_.Write("new.tmp", replacement);
        fs::rename(dir_.Path() / "new.tmp", live);
      }
    };
    ASSERT_EQ(run.Run(c.compare ? one + " " + live : live), 0);
    const std::string element = c.compare ? "3" : "2";
    EXPECT_NE(run.Row(21).find("ECode error: 258, Element: " + element), std::string::npos) << run.Row(21);
    EXPECT_EQ(run.Text().find(kUpdated), std::string::npos);
    EXPECT_EQ(dir_.Read("opened.keep"), Sample()) << "written to the file that lost its name";
    EXPECT_EQ(dir_.Read("one.nme"), Sample());
    EXPECT_EQ(fs::exists(live), !c.deleted);
    if (!c.deleted) {
      EXPECT_EQ(dir_.Read("live.nme"), replacement);
    }
    EXPECT_EQ(run.Program().Notes(),
              std::vector<std::string>{"LIVE.NME was replaced or deleted by another program while it was open, so the "
                                       "changes to it were not written (code 258, file not found); no file was "
                                       "changed"});
  }
}

// Every byte a record can hold reaches the screen only as a display cell: the list stores each one
// unchanged with the list attribute, and byte 0 (the end of a name) as character 0.
TEST_F(OddInputTest, EveryByteOfANameIsStoredAsACell) {
  std::string bytes(11, '\0');  // channel 0: never shown
  for (int channel = 1; channel <= 26; ++channel) {
    std::string record(11, '\0');
    for (int i = 0; i < 10; ++i)
      if (const int b = (channel - 1) * 10 + i + 1; b <= 255)
        record[static_cast<std::size_t>(i)] = static_cast<char>(b);
    bytes += record;
  }
  const auto file = dir_.Write("all.nme", bytes);
  Keys().KeepScreens(true);
  Keys().Press(keys::PageDown, 1.5);
  Keys().Press(keys::Escape);
  RunOn(file);

  // The screens while the editor waited: channels 1 to 15, then 16 to 26.
  const auto& screens = Keys().Screens();
  ASSERT_GE(screens.size(), 2u);
  const platform::TextScreen& first = screens[screens.size() - 2];
  const platform::TextScreen& second = screens.back();
  std::vector<bool> seen(256, false);
  for (int channel = 1; channel <= 26; ++channel) {
    const platform::TextScreen& screen = channel <= 15 ? first : second;
    const int row = 8 + (channel - 1) % 15;
    const std::string record = bytes.substr(static_cast<std::size_t>(channel) * 11, 11);
    for (int i = 0; i < 10; ++i) {
      const auto expected = static_cast<std::uint8_t>(record[static_cast<std::size_t>(i)]);
      ASSERT_EQ(screen.Character(row, kNameColumn + i), expected) << "channel " << channel << ", byte " << i;
      EXPECT_EQ(screen.Attribute(row, kNameColumn + i), channel == 1 || channel == 16 ? 0x70 : 0x1E);
      seen[expected] = true;
    }
  }
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; })) << "every byte 0 to 255 shown";
  EXPECT_EQ(second.CursorRow(), first.CursorRow()) << "no byte moved the cursor";
  EXPECT_EQ(dir_.Read("all.nme"), bytes);
}

}  // namespace
}  // namespace tolvex::testing
