// The fatal exits: the ECode error line, the error report, and the memory check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/pc_keys.h"
#include "support/run_fixture.h"
#include "support/screen_text.h"

namespace tolvex::testing {
namespace {

// Runs the whole editor on real files in a temporary directory and checks how a fatal failure ends
// it: the final screen, the time spent, the bytes left in the files and the note that explains the
// failure. A test writes its files first, calls Make when it needs a faulty host or a small memory
// layout, queues its keys and only then starts the run. Screen, notes and state are read from
// Run() afterwards. FailureNoteTest reuses the same fixture for a table of host faults, one at
// each stage from reading to flushing.
class FatalExitTest : public RunFixture {
 protected:
  // The bytes go in while the file is still writable. The permissions call then replaces the whole
  // mode, so no write bit is left for owner, group or others.
  std::string ReadOnly(const std::string& name, const std::string& bytes) {
    const auto path = dir_.Write(name, bytes);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    return path;
  }
  const std::vector<std::string>& Notes() { return Run().Program().Notes(); }
  // The text centred on a row of the final screen.
  void ExpectCentred(int row, const std::string& text) {
    // Columns count from 1 and the text is centred on column 40. A text of 28 characters starts at
    // 40 - 14 = 26 and ends at 53; one of 43 starts at 40 - 21 = 19, as the division drops the
    // half. The size is cast to int to keep the subtraction signed.
    const int first = 40 - static_cast<int>(text.size()) / 2;
    // Compares just the cells under the text, so whatever stands to its left or right goes
    // unnoticed.
    EXPECT_EQ(FinalCells(row, first, first + static_cast<int>(text.size()) - 1), text);
  }
};

TEST_F(FatalExitTest, AReadOnlyFileOneEndsOnTheECodeLineAtOnce) {
  // The position in the name list is the channel number, so the empty first entry stands for
  // channel 0 and "A" names channel 1.
  const auto file = ReadOnly("ro.nme", ChannelFile(3, {"", "A"}));
  RunOn(file);
  // Rows 21 to 23 cleared and the line centred on row 22, all moved up one row by the closing scroll.
  EXPECT_EQ(RowsPicture(Run().Screen(), 20, 22),
            Picture({
                "║                                                                             ║ ",
                "║                       ECode error: 261, Element: 6145                       ║ ",
                "║                                                                             ║ ",
            }));
  // The ECode exit does not wait for a key or a timeout, unlike the error report with its 15
  // seconds.
  EXPECT_EQ(Run().Elapsed(), 0.0);
  // Comparing the whole vector also proves that there is exactly one note. Code 261 is 256 + 5,
  // the refusal for denied access.
  EXPECT_EQ(Notes(), std::vector<std::string>{"RO.NME cannot be opened for reading and writing: it is read-only, it is "
                                              "not an ordinary file, or you may not write to it (code 261, access "
                                              "denied); no file was changed"});
}

TEST_F(FatalExitTest, FileTwoFailingAfterAnEmptyFileOneShowsElementMinusOne) {
  // An empty file still opens as file 1, so the run gets as far as opening file 2.
  const auto one = dir_.Write("empty.nme", "");
  const auto two = ReadOnly("ro.nme", ChannelFile(3, {"", "A"}));
  RunOn(one + " " + two);
  // The minus sign takes the place of the blank that stands before a positive number, as in
  // "Element: 6145".
  ExpectCentred(22, "ECode error: 261, Element:-1");
  // The progress message of file 1 stays, the one of file 2 was never shown.
  ExpectCentred(8, "Reading file 1");
  EXPECT_EQ(FinalRow(10).find("Reading file 2"), std::string::npos);
  // An ASSERT, because the next line indexes the first note and must not run on an empty list.
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_EQ(Notes()[0].substr(0, 50), "RO.NME cannot be opened for reading and writing: i");
}

// A disk that fills up in the middle of the update: the records before the failing one are written, the
// failing one and those after it are not, and the note says which is which.
TEST_F(FatalExitTest, AFullDiskInTheUpdateSaysWhatWasWrittenAndWhatWasNot) {
  std::vector<std::string> names(200, "");
  for (int channel = 1; channel < 200; ++channel)
    names[static_cast<std::size_t>(channel)] = "C" + std::to_string(channel);
  // OTHER.NME ends at channel 99, so a write to channel 150 would have to make it grow.
  const std::string channels = ChannelFile(200, names), other = ChannelFile(100, {"", "ONE"});
  const auto one = dir_.Write("channels.nme", channels);
  const auto two = dir_.Write("other.nme", other);
  FaultyFileSystem host;
  // Room is reserved before each record is written. The edits change channels 5, 150 and 160 and
  // are written in that order, so the second reservation is the one for channel 150. The failure
  // persists from there on.
  host.Fail(HostCall::Reserve, 2, ENOSPC, true);  // room for the first record only
  Make({.host = &host});
  // The cursor starts on channel 1, so four steps down reach channel 5.
  std::vector<platform::Keystroke> edits(4, keys::Down);
  edits.push_back(keys::Delete);                                // channel 5 of CHANNELS.NME
  // A page is 15 channels: 5 + 9 * 15 = 140.
  for (int i = 0; i < 9; ++i) edits.push_back(keys::PageDown);  // channel 140
  for (int i = 0; i < 10; ++i) edits.push_back(keys::Down);
  edits.push_back(keys::Right);  // channel 150 into OTHER.NME, beyond its end
  for (int i = 0; i < 10; ++i) edits.push_back(keys::Down);
  edits.push_back(keys::Delete);  // channel 160 of CHANNELS.NME
  edits.push_back(keys::F10);
  edits.push_back(platform::KeystrokeForCharacter('Y'));
  PressAfterLoading(edits);
  RunOn(one + " " + two);

  // Code 295 is 256 + 39, the refusal for a full disk; the element is the channel that could not
  // be written.
  ExpectCentred(22, "ECode error: 295, Element: 150");
  std::string expected = channels;
  // Deleting a channel zeroes its whole 11-byte record, here bytes 55 to 65. Channel 160 keeps its
  // old name in the expected bytes because its deletion was never written.
  expected.replace(5 * 11, 11, std::string(11, '\0'));
  EXPECT_EQ(dir_.Read("channels.nme"), expected);
  // The reservation fails before any byte is written, so the file has not even grown.
  EXPECT_EQ(dir_.Read("other.nme"), other);
  EXPECT_EQ(Notes(), std::vector<std::string>{"OTHER.NME cannot be written at channel 150: no space is left on the "
                                              "device, or the file may grow no larger (code 295, insufficient disk "
                                              "space); the changes before channel 150 were written; channel 150 and "
                                              "the changes after it were not"});
}

// The note after a host failure at each stage of a run: the file, the stage, the code in words, and
// what was and was not written.
struct NoteCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only characters that
  // GoogleTest accepts there.
  const char* name;
  bool compare;
  // Sets the fault on the test's own host before the run starts, so its call numbers count from
  // the first call of the load.
  std::function<void(FaultyFileSystem&)> plant;
  std::string note;
  // Lets GoogleTest print a case by its name instead of dumping the bytes of the struct.
  friend void PrintTo(const NoteCase& c, std::ostream* out) { *out << c.name; }
};

// Uses WithParamInterface, not TestWithParam, because the fixture already brings in the GoogleTest
// base class.
class FailureNoteTest : public FatalExitTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(FailureNoteTest, SaysWhatFailedAndWhatWasWritten) {
  const NoteCase& c = GetParam();
  const auto one = dir_.Write("one.nme", ChannelFile(10, {"", "A", "B", "C"}));
  const auto two = dir_.Write("two.nme", ChannelFile(10, {"", "A", "B", "C"}));
  FaultyFileSystem host;
  c.plant(host);
  Make({.host = &host});
  // Channel 2 in file 1; in comparison mode channel 3 in both files.
  std::vector<platform::Keystroke> edits = {keys::Down, keys::Delete};
  // The cursor is on channel 2 after the first deletion. Down moves to channel 3, and Tab switches
  // to file 2 so that the same channel is deleted there too.
  if (c.compare) edits.insert(edits.end(), {keys::Down, keys::Delete, keys::Tab, keys::Delete});
  edits.insert(edits.end(), {keys::F10, platform::KeystrokeForCharacter('Y')});
  PressAfterLoading(edits);
  // A fatal exit still returns status 0, so the failure shows only in the note and on the screen.
  ASSERT_EQ(Run().Run(c.compare ? one + " " + two : one), 0);
  EXPECT_EQ(Notes(), std::vector<std::string>{c.note});
}

// The call numbers follow the order of the run. In comparison mode the writes are channel 2 of
// file 1, channel 3 of file 1, then channel 3 of file 2, so write 3 hits file 2 after its partner
// was saved. Reads 1 and 2 load the files and reads 3 and 4 read them back before the update, so
// read 4 belongs to file 2.
INSTANTIATE_TEST_SUITE_P(
    Stages, FailureNoteTest,
    ::testing::Values(
        NoteCase{"Reading", false, [](FaultyFileSystem& f) { f.Fail(HostCall::Read, 1, EIO); },
                 "ONE.NME cannot be read: the disk failed to read (an input/output error) (code 11, read fault); no "
                 "file was changed"},
        NoteCase{"OpeningFileTwo", true, [](FaultyFileSystem& f) { f.Fail(HostCall::Open, 2, EMFILE); },
                 "TWO.NME cannot be opened for reading and writing: too many files are open (code 260, too many "
                 "open files); no file was changed"},
        NoteCase{"TheFirstRecord", false, [](FaultyFileSystem& f) { f.Fail(HostCall::Write, 1, EIO); },
                 "ONE.NME cannot be written at channel 2: the disk failed to write (an input/output error) (code 10, "
                 "write fault); no file was changed"},
        NoteCase{"FileTwoAfterFileOneAtTheSameChannel", true,
                 [](FaultyFileSystem& f) { f.Fail(HostCall::Write, 3, EIO); },
                 "TWO.NME cannot be written at channel 3: the disk failed to write (an input/output error) (code 10, "
                 "write fault); the changes before channel 3 and ONE.NME's channel 3 were written; TWO.NME's channel 3 "
                 "and the changes after it were not"},
        NoteCase{"Locking", false, [](FaultyFileSystem& f) { f.Fail(HostCall::Lock, 1, EIO); },
                 "ONE.NME cannot be locked for the update: the system reported an unexpected failure (code 12, "
                 "general failure); no file was changed"},
        NoteCase{"ReadingBackFileTwo", true, [](FaultyFileSystem& f) { f.Fail(HostCall::Read, 4, EIO); },
                 "TWO.NME cannot be read back before the update: the disk failed to read (an input/output error) "
                 "(code 11, read fault); no file was changed"},
        NoteCase{"Flushing", false, [](FaultyFileSystem& f) { f.Fail(HostCall::Sync, 1, EIO); },
                 "ONE.NME cannot be flushed to the disk and closed: the disk failed to write (an input/output error) "
                 "(code 10, write fault); its changes were written, but the system could not confirm that they "
                 "reached the disk"},
        NoteCase{"FlushingFileTwo", true, [](FaultyFileSystem& f) { f.Fail(HostCall::Sync, 2, ENOSPC); },
                 "TWO.NME cannot be flushed to the disk and closed: no space is left on the device, or the file may "
                 "grow no larger (code 295, insufficient disk space); its changes were written, but the system could "
                 "not confirm that they reached the disk"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FatalExitTest, ATableThatCannotBeAllocatedShowsTheErrorReport) {
  // A far heap too small for the table's index: the record store refuses it.
  platform::MemoryLayout small;
  small.farHeapBytes = 40000;
  Make({.memory = small});
  const auto file = dir_.Write("a.nme", ChannelFile(3, {"", "A"}));
  RunOn(file);
  EXPECT_EQ(RowsPicture(Run().Screen(), 21, 22),
            Picture({
                "║                 >>PLEASE WRITE DOWN THE ERROR INFORMATION<<                 ║ ",
                "║          Program will terminate in 15 seconds - or strike any key           ║ ",
            }));
  // No key is queued, so the report runs its full countdown; the tolerance leaves room for small
  // steps of the clock.
  EXPECT_NEAR(Run().Elapsed(), 15.0, 0.15);
  EXPECT_EQ(FinalRow(21).find("ECode"), std::string::npos);
  // The screen does not show the store's code; the note does.
  EXPECT_EQ(Notes(), std::vector<std::string>{"the channel table cannot be set up: the memory for the channel table "
                                              "is too small to lay it out in (store code 7, does not fit); no file "
                                              "was changed"});
}

TEST_F(FatalExitTest, AFarHeapThatCannotBeSizedEndsWithUnableToUseSetmem) {
  // No free memory behind a far heap smaller than what the program keeps: it cannot be sized as asked.
  platform::MemoryLayout tight;
  tight.farHeapBytes = 8000;
  // A paragraph is 16 bytes, so the 500 extra ones are exactly the 8,000 bytes of the far heap and
  // nothing is free behind it.
  tight.totalParagraphs = tight.systemParagraphs + tight.programParagraphs + 500;
  Make({.memory = tight});
  const auto file = dir_.Write("a.nme", ChannelFile(3, {"", "A"}));
  RunOn(file);
  // The message has 20 characters, which centres it on columns 30 to 49.
  EXPECT_EQ(FinalCells(22, 30, 49), "Unable to use Setmem");
  EXPECT_EQ(Run().Elapsed(), 0.0);
  EXPECT_EQ(dir_.Read("a.nme"), ChannelFile(3, {"", "A"}));
  EXPECT_EQ(Notes(), std::vector<std::string>{"the channel table cannot be set up: the program's memory could not be "
                                              "sized to leave room for the channel table (Unable to use Setmem); no "
                                              "file was changed"});
}

TEST_F(FatalExitTest, AChannelBeyondTheTableEndsTheRunWhenTheEditorFetchesIt) {
  // Unnamed records beyond channel 6144 load, but the editor cannot fetch them.
  const auto file = dir_.Write("long.nme", ChannelFile(6200, {"", "FIRST"}));
  Keys().Press(keys::End, 1.5);
  // Without this key the report would stay up for its full 15 seconds.
  Keys().Press(platform::KeystrokeForCharacter('z'), 2.0);  // ends the 15-second report
  RunOn(file);
  ExpectCentred(22, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  const auto& flags = Run().State().run.ChangeFlags;
  // A flag holds bit 1 for a change in file 1 and bit 2 for one in file 2; all zero means that the
  // failed fetch left no edit pending.
  EXPECT_TRUE(std::all_of(flags.begin(), flags.end(), [](auto flag) { return flag == 0; }));
  EXPECT_EQ(dir_.Read("long.nme"), ChannelFile(6200, {"", "FIRST"}));
  EXPECT_EQ(Notes(), std::vector<std::string>{"LONG.NME cannot be shown at channel 6196: the file holds a channel "
                                              "beyond 6,144, the last one this editor can show (store code 8, no "
                                              "such element); no file was changed"});
}

TEST_F(FatalExitTest, ANamedRecordBeyondTheTableEndsTheLoad) {
  // Records 0 to 6145, all unnamed, so the last one lies just past channel 6144.
  std::string bytes = ChannelFile(6146);
  // Overwrites three bytes at offset 67,595 without changing the file's length. The name alone
  // makes the load fail, since unnamed records out there are accepted, as the test above shows.
  bytes.replace(6145 * 11, 3, "BAD");
  const auto file = dir_.Write("bad.nme", bytes);
  RunOn(file);
  ExpectCentred(22, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  EXPECT_EQ(dir_.Read("bad.nme"), bytes);
  EXPECT_EQ(Notes(), std::vector<std::string>{"BAD.NME cannot be loaded: the file holds a channel beyond 6,144, the "
                                              "last one this editor can show (at channel 6145, store code 8, no such "
                                              "element); no file was changed"});
}

}  // namespace
}  // namespace tolvex::testing
