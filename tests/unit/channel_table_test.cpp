// The channel table over real CHANNELS.NME files: loading, entry access, saving, and the failures.
#include "channels/channel_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/host/forwarding_files.h"

#include "support/faulty_file_system.h"
#include "support/sparse_files.h"
#include "support/table_fixture.h"

namespace tolvex::testing {
namespace {

class ChannelTableTest : public TableFixture {};

TEST(RecordNameTest, IsTheBytesBeforeTheFirstZeroAmongTheFirstTen) {
  EXPECT_EQ(channels::RecordName(std::string("ABC\0XYZ\0\0\0\0", 11)), "ABC");
  EXPECT_EQ(channels::RecordName(std::string("\0BC\0\0\0\0\0\0\0\0", 11)), "");
  EXPECT_EQ(channels::RecordName(std::string("NINECHARS\0\0", 11)), "NINECHARS");
  // No zero among bytes 0 to 9: the system's own save writes such records, so all ten are the name.
  EXPECT_EQ(channels::RecordName(std::string("TENCHARSXY\0", 11)), "TENCHARSXY");
  EXPECT_EQ(channels::RecordName(std::string("TENCHARSXYZ", 11)), "TENCHARSXY");
}

// Records that are unassigned but hold bytes after their zero byte, every `zeroEvery`-th one all zero bytes.
std::string Unassigned(std::size_t records, std::size_t zeroEvery = 0) {
  std::string bytes;
  for (std::size_t i = 0; i < records; ++i)
    bytes += zeroEvery != 0 && i % zeroEvery == 0 ? std::string(11, '\0') : std::string("\0JUNKJUNKJ", 11);
  return bytes;
}

struct LoadCase {
  const char* name;
  std::string bytes;
  std::int16_t highest;
};
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class LoadTest : public ChannelTableTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, SetsTheHighestChannel) {
  Load(dir.Write("f.nme", GetParam().bytes));
  EXPECT_EQ(table.HighestChannel(), GetParam().highest);
  EXPECT_EQ(tableState.LongestEntry, 22);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadTest,
    ::testing::Values(LoadCase{"Empty", "", 0}, LoadCase{"FiveBytes", "ABCDE", 0},
                      LoadCase{"OneRecord", ChannelFile(1, {"ZERO"}), 0},
                      LoadCase{"ThreeRecordsAndFourBytes", ChannelFile(3) + "WXYZ", 2},
                      LoadCase{"UnnamedBeyondTheTable", ChannelFile(6300), 6299},
                      LoadCase{"BytesAfterTheZeroBeyondTheTable", ChannelFile(6145) + Unassigned(1003) + "XY", 7147},
                      LoadCase{"ZeroRecordsAmongThem", ChannelFile(6145) + Unassigned(1003, 37), 7147},
                      LoadCase{"BytesAfterTheZeroPastChannel32767", ChannelFile(6145) + Unassigned(40000 - 6145),
                               32767},
                      LoadCase{"MoreRecordsThanSixteenBits", ChannelFile(40000), 32767}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ChannelTableTest, LoadsNamesIntoFileOnesHalf) {
  std::string bytes = ChannelFile(4, {"REC0", "A", "NINECHARS", "TENCHARSXY"});
  bytes.replace(3 * 11 + 10, 1, "Q");  // the end byte is never read
  Load(dir.Write("f.nme", bytes));
  // Element 0 is never filled: its other half reads as the blanks of a value never stored.
  EXPECT_EQ(Entry(0), Half("REC0") + std::string(11, ' '));
  EXPECT_EQ(Entry(1), Half("A") + Half(""));
  EXPECT_EQ(Entry(2), Half("NINECHARS") + Half(""));
  EXPECT_EQ(Entry(3), Half("TENCHARSXY") + Half(""));
  EXPECT_EQ(Entry(4), std::string(22, '\0'));
  EXPECT_EQ(table.CurrentElement(), 4);
}

// Whatever follows a name's zero byte (and the end byte) stays out of the entry: a name of each length
// from 1 to 10, every byte after it 0x7F but the zero that ends it.
TEST_F(ChannelTableTest, ANameIsKeptWithoutTheBytesAfterItsZero) {
  std::string bytes = ChannelFile(12);
  for (std::size_t length = 1; length <= 10; ++length) {
    std::string record = std::string("ABCDEFGHIJ").substr(0, length) + '\0';
    record.resize(11, '\x7F');
    bytes.replace(length * 11, 11, record);
  }
  bytes.replace(11 * 11, 11, "KLMNOPQRSTU");  // no zero at all: ten characters, the end byte dropped
  Load(dir.Write("f.nme", bytes));
  for (std::size_t length = 1; length <= 10; ++length)
    EXPECT_EQ(Entry(static_cast<std::int16_t>(length)), Half(std::string("ABCDEFGHIJ").substr(0, length)) + Half(""))
        << "a name of " << length;
  EXPECT_EQ(Entry(11), Half("KLMNOPQRST") + Half(""));
}

TEST_F(ChannelTableTest, ComparisonModeWithFilesOfDifferentLengths) {
  std::vector<std::string> left(100), right(200);
  left[5] = "BOTH";
  right[5] = "BOTH";
  left[7] = "LEFTONLY";
  right[150] = "RIGHTONLY";
  Load(dir.Write("a.nme", ChannelFile(100, left)), dir.Write("b.nme", ChannelFile(200, right)));
  EXPECT_EQ(table.HighestChannel(), 199);
  EXPECT_EQ(Entry(5), Half("BOTH") + Half("BOTH"));
  EXPECT_EQ(Entry(7), Half("LEFTONLY") + Half(""));
  EXPECT_EQ(Entry(150), Half("") + Half("RIGHTONLY"));
}

TEST_F(ChannelTableTest, ANamedRecordBeyondTheTableEndsTheLoad) {
  std::string bytes = ChannelFile(6146);
  bytes.replace(6145 * 11, 4, "LATE");
  EXPECT_EQ(ExitOf([&] { Load(dir.Write("f.nme", bytes)); }), "ErrorReport");
  EXPECT_EQ(run.ECode, 8);
}

// However many unassigned records lie before it, the first name past the table ends the load on itself.
class NamedPastUnassignedTest : public ChannelTableTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(NamedPastUnassignedTest, EndsTheLoadAtTheName) {
  const std::size_t before = GetParam();
  const std::string bytes = ChannelFile(6145) + Unassigned(before) + ChannelFile(1, {"LATE"}) + Unassigned(20);
  EXPECT_EQ(ExitOf([&] { Load(dir.Write("f.nme", bytes)); }), "ErrorReport");
  EXPECT_EQ(run.ECode, 8);
  EXPECT_EQ(table.CurrentElement(), static_cast<std::int16_t>(6145 + before));
}

INSTANTIATE_TEST_SUITE_P(Records, NamedPastUnassignedTest, ::testing::Values(0, 1, 7, 8, 9, 20, 3000));

TEST_F(ChannelTableTest, UpdateWritesOnlyTheChangedHalvesAndLeavesEveryOtherByte) {
  // Stray bytes everywhere that the system does not interpret: end bytes, bytes after a name's zero, a tail.
  std::string one = ChannelFile(100, {"", "KEEP", "OLD"});
  for (std::size_t i = 0; i < 100; ++i) one[i * 11 + 10] = static_cast<char>('a' + i % 26);
  one[1 * 11 + 6] = 'G';
  one += "TAIL";
  std::string two = ChannelFile(10, {"", "B1", "B2"});
  Load(dir.Write("a.nme", one), dir.Write("b.nme", two));

  Change(2, 1, Half("NEW2"));
  Change(2, 2, Half("RIGHT2"));
  Change(150, 1, Half("FAR"));
  run.ChangeFlags.Mark(5, 2);     // flagged but unchanged: still written
  Change(6144, 2, Half("LAST"));  // the table's last channel, far beyond the end
  table.UpdateChannelFiles();
  table.CloseChannelFile(1);
  table.CloseChannelFile(2);

  std::string expectedOne = one;
  expectedOne.replace(2 * 11, 11, Half("NEW2"));
  expectedOne.resize(150 * 11, '\0');  // the gap after the old end holds zero bytes
  expectedOne += Half("FAR");
  EXPECT_EQ(ChannelFileDifference(dir.Read("a.nme"), expectedOne), "") << "file 1";

  std::string expectedTwo = two;
  expectedTwo.replace(2 * 11, 11, Half("RIGHT2"));
  expectedTwo.resize(6144 * 11, '\0');
  expectedTwo += Half("LAST");
  EXPECT_EQ(ChannelFileDifference(dir.Read("b.nme"), expectedTwo), "")
      << "file 2, whose channel 6144 (the table's last) was changed";
  EXPECT_EQ(table.RecordsWritten(2), 3);
  EXPECT_EQ(tableState.FileHandle1, 0);
  EXPECT_EQ(tableState.FileHandle2, 0);
}

TEST_F(ChannelTableTest, AReadOnlyFileCannotBeOpened) {
  const auto path = dir.Write("ro.nme", ChannelFile(3));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  run.FileName1 = run.typedName1 = path;
  table.AllocateChannelTable();
  table.InitChannelTable();
  EXPECT_EQ(ExitOf([&] { table.OpenChannelFile(1); }), "ECode");
  EXPECT_EQ(run.ECode, 261);
  EXPECT_EQ(table.CurrentElement(), 6145);
}

// Channel numbers stop at 32,767: a file of zero bytes one record longer than that (a sparse file) loads,
// and its last record counts as channel 32,767. Loading 100 MB is a figure of the benchmarks.
TEST_F(ChannelTableTest, ZeroBytesPastChannel32767LoadAsChannel32767) {
  const auto path = dir.Write("big.nme", "");
  std::filesystem::resize_file(path, 32'769 * 11);
  Load(path);
  EXPECT_EQ(table.HighestChannel(), 32767);
}

// Loading takes whole runs of records without a transfer each (those the file layer holds already, zero
// bytes, a hole of the file that the host stores no bytes for); the table must come out as the one
// record after another of the loading rule makes it, for every kind of file and whether or not the host
// can tell its holes.
struct TellingHost {
  platform::PosixFileSystem posix;
  CountingHost host{posix, true};
};
class OrdinaryFileTest : public TellingHost, public TableFixture {
 protected:
  OrdinaryFileTest() : TableFixture(&host) {}
};

// A full channel file costs one host read per read buffer and nothing more: the read that comes back short
// where the file's length was seen is its end, and a short run of unassigned channels across a buffer's end
// is read on as data, without asking the host about holes.
TEST_F(OrdinaryFileTest, ReadsEachBufferOnceAndAsksNothingAboutHoles) {
  std::vector<std::string> names(6145, "N");
  for (std::size_t k = 1480; k < 1500; ++k) names[k] = "";  // across the first buffer's end, byte 16,384
  Load(dir.Write("f.nme", ChannelFile(6145, names)));
  EXPECT_EQ(host.reads, static_cast<int>((6145 * 11 + platform::DosFiles::kReadBufferBytes - 1) /
                                         platform::DosFiles::kReadBufferBytes));
  EXPECT_EQ(host.holeQuestions, 0);
  EXPECT_EQ(Entry(1479), Half("N") + Half(""));
  EXPECT_EQ(Entry(1490), Half("") + Half(""));
  EXPECT_EQ(Entry(1500), Half("N") + Half(""));
  EXPECT_EQ(table.HighestChannel(), 6144);
}

std::string NamedRecords(std::size_t first, std::size_t count) {
  std::string records;
  for (std::size_t k = first; k < first + count; ++k) records += channels::RecordOf("N" + std::to_string(k));
  return records;
}

struct HeldCase {
  const char* name;
  std::uint64_t size;
  std::vector<Piece> pieces;
  std::uint64_t mostRead;  // bytes the host may read when it tells its holes
};
void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

using HeldParam = std::tuple<HeldCase, bool>;  // the file, and whether the host tells its holes
// The host, made before the table that stands on it.
struct HeldHost {
  platform::PosixFileSystem posix;
  CountingHost host{posix, std::get<1>(::testing::WithParamInterface<HeldParam>::GetParam())};
};
class HeldRecordsTest : public HeldHost, public TableFixture, public ::testing::WithParamInterface<HeldParam> {
 protected:
  HeldRecordsTest() : TableFixture(&host) {}
};

TEST_P(HeldRecordsTest, LoadAsOneRecordAfterAnother) {
  const auto& [c, tellsHoles] = GetParam();
  const std::string path = WriteSparse(dir.Path() / "f.nme", c.size, c.pieces);
  std::string image(static_cast<std::size_t>(std::min<std::uint64_t>(c.size, 7000 * 11)), '\0');
  for (const Piece& piece : c.pieces)
    if (piece.at < image.size())
      image.replace(piece.at, std::min(piece.bytes.size(), image.size() - piece.at), piece.bytes);

  Load(path, path);  // both halves from the same file
  const auto records = static_cast<std::int64_t>(c.size / 11);
  EXPECT_EQ(table.HighestChannel(), std::min<std::int64_t>(records - 1, 32767));
  EXPECT_EQ(table.CurrentElement(), std::min<std::int64_t>(records - 1, 32767));
  for (int channel = 1; channel <= 6144; ++channel) {
    const auto at = static_cast<std::size_t>(channel) * 11;
    const std::string name = channel < records ? channels::RecordName(image.substr(at, 11)) : "";
    ASSERT_EQ(Entry(channel), Half(name) + Half(name)) << "channel " << channel;
  }
  if (tellsHoles) {
    EXPECT_LE(host.bytesRead, c.mostRead);
  }
}

std::string StrayAfterZero() {  // unassigned records whose other bytes are not zero
  std::string records;
  for (int k = 0; k < 40; ++k) records += std::string("\0STRAY\0\0\0\0\x7F", 11);
  return records;
}

// Every file on both kinds of host, except gigabytes read byte by byte: that is the benchmarks' job.
std::vector<HeldParam> HeldParams() {
  const std::vector<HeldCase> files{
      {"NamesAndZeroRunsAcrossTheReadBuffers",
       6145 * 11 + 40000 * 11 + 5,
       {{11, NamedRecords(1, 50)},
        {3000 * 11, StrayAfterZero()},
        {6101 * 11, NamedRecords(6101, 44)},
        {6145 * 11 + 40000 * 11, std::string("\0\0\0\0\x01", 5)}},
       2 * (6145 * 11 + 40000 * 11 + 5)},
      {"AHoleBetweenNames", 6145 * 11, {{0, NamedRecords(0, 300)}, {61600, NamedRecords(5600, 545)}}, 2 * 6145 * 11},
      {"AHoleToTheEnd", 50'000'000, {{11, NamedRecords(1, 10)}}, 1'000'000},
      {"AHoleFromTheStart", 6145 * 11, {{61600, NamedRecords(5600, 545)}}, 2 * 6145 * 11},
      {"OnlyAHolePastWhatAPositionReaches", 2'200'000'000, {}, 1'000'000}};
  std::vector<HeldParam> params;
  for (const HeldCase& file : files)
    for (const bool tellsHoles : {true, false})
      if (tellsHoles || file.size <= 100'000'000) params.emplace_back(file, tellsHoles);
  return params;
}

INSTANTIATE_TEST_SUITE_P(Files, HeldRecordsTest, ::testing::ValuesIn(HeldParams()), [](const auto& p) {
  return std::string(std::get<0>(p.param).name) + (std::get<1>(p.param) ? "" : "OnAHostThatCannotTellHoles");
});

}  // namespace
}  // namespace tolvex::testing

namespace tolvex::testing {
namespace {

struct FaultyHost {
  FaultyFileSystem faulty;
};

// The table over a host whose calls fail on demand.
class FaultyTableTest : private FaultyHost, public TableFixture {
 protected:
  FaultyTableTest() : TableFixture(&faulty) {}
  using FaultyHost::faulty;

  // Loads a file of 10 records and changes channels 1 to 3 in it.
  std::string LoadAndChange() {
    const std::string bytes = ChannelFile(10, {"", "ONE", "TWO", "THREE"});
    Load(dir.Write("f.nme", bytes));
    for (int channel = 1; channel <= 3; ++channel) Change(channel, 1, Half("NEW" + std::to_string(channel)));
    return bytes;
  }
};

// One host failure in the load, the update or the close: which exit it takes, the code and element the
// fatal line shows, and how many of the three changed records the file holds afterwards.
struct TableFault {
  const char* name;
  std::function<void(FaultyFileSystem&)> plant;
  const char* stage;  // "load", "update" or "close"
  std::int16_t code;
  std::int16_t element;  // -1: not looked at
  int recordsWritten;    // -1: the file is not looked at
  friend void PrintTo(const TableFault& c, std::ostream* out) { *out << c.name; }
};

class FaultyTableCaseTest : public FaultyTableTest, public ::testing::WithParamInterface<TableFault> {};

TEST_P(FaultyTableCaseTest, EndsOnTheECodeLineWithWhatWasWrittenBefore) {
  const TableFault& c = GetParam();
  const std::string bytes = ChannelFile(10, {"", "ONE", "TWO", "THREE"});
  std::string exit;
  if (std::string_view(c.stage) == "load") {
    c.plant(faulty);
    exit = ExitOf([&] { Load(dir.Write("f.nme", bytes)); });
  } else {
    LoadAndChange();
    if (std::string_view(c.stage) == "close") table.UpdateChannelFiles();
    c.plant(faulty);
    exit = ExitOf([&] {
      if (std::string_view(c.stage) == "update") table.UpdateChannelFiles();
      table.CloseChannelFile(1);
    });
    if (std::string_view(c.stage) == "close") {
      EXPECT_EQ(tableState.FileHandle1, 0) << "counts as closed, so Shutdown does not close it again";
    }
  }
  EXPECT_EQ(exit, "ECode");
  EXPECT_EQ(run.ECode, c.code);
  if (c.element >= 0) {
    EXPECT_EQ(table.CurrentElement(), c.element);
  }
  if (c.recordsWritten < 0) return;
  std::string expected = bytes;
  for (int channel = 1; channel <= c.recordsWritten; ++channel)
    expected.replace(static_cast<std::size_t>(channel) * 11, 11, Half("NEW" + std::to_string(channel)));
  EXPECT_EQ(dir.Read("f.nme"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyTableCaseTest,
    ::testing::Values(TableFault{"AReadFailureEndsTheLoad", [](FaultyFileSystem& f) { f.Fail(HostCall::Read, 1, EIO); },
                                 "load", 11, -1, 0},
                      TableFault{"AWriteFailureKeepsTheRecordsWrittenBeforeIt",
                                 [](FaultyFileSystem& f) { f.Fail(HostCall::Write, 2, EIO); }, "update", 10, 2, 1},
                      // The part that went in is put back: in place, the old bytes need no new room on the disk.
                      TableFault{"AShortWriteIsAFailureNotAnUpdate",
                                 [](FaultyFileSystem& f) {
                                   f.Short(HostCall::Write, 1, 5);
                                   f.Fail(HostCall::Write, 2, ENOSPC);
                                 },
                                 "update", 295, 1, 0},
                      TableFault{"AFailureAfterPartOfARecordPutsThePartBack",
                                 [](FaultyFileSystem& f) {
                                   f.Short(HostCall::Write, 2, 5);
                                   f.Fail(HostCall::Write, 3, EIO);
                                 },
                                 "update", 10, 2, 1},
                      TableFault{"ARecordWhoseOldBytesCannotBeReadIsNotWritten",
                                 [](FaultyFileSystem& f) { f.Fail(HostCall::Read, f.Calls(HostCall::Read) + 1, EIO); },
                                 "update", 11, 1, 0},
                      TableFault{"AFullDiskRefusesARecordBeforeAnyOfItsBytes",
                                 [](FaultyFileSystem& f) { f.Fail(HostCall::Reserve, 1, ENOSPC, true); }, "update", 295,
                                 1, 0},
                      TableFault{"AFailedFlushOnClose", [](FaultyFileSystem& f) { f.Fail(HostCall::Sync, 1, EIO); },
                                 "close", 10, -1, 3}),
    [](const auto& p) { return std::string(p.param.name); });

// On a file system without room reservation a full disk takes part of a record that extends the file and
// refuses the rest: the file is cut back to where it ended before that write, so no part of the new record
// stays at its end, while a new record written before it stays, as RecordsWritten says.
struct TornCase {
  const char* name;
  std::vector<int> channels;  // new records beyond the end, written in turn; the last one is torn
  friend void PrintTo(const TornCase& c, std::ostream* out) { *out << c.name; }
};

class TornRecordTest : public FaultyTableTest, public ::testing::WithParamInterface<TornCase> {};

TEST_P(TornRecordTest, IsCutBackWhereRoomCannotBeReserved) {
  const std::vector<int>& channels = GetParam().channels;
  const std::string bytes = ChannelFile(10, {"", "ONE"});
  Load(dir.Write("f.nme", bytes));
  for (const int channel : channels) Change(channel, 1, Half("NEW" + std::to_string(channel)));
  const auto torn = static_cast<int>(channels.size());
  faulty.WithoutRoomReservation();
  faulty.Short(HostCall::Write, torn, 4);
  faulty.Fail(HostCall::Write, torn + 1, ENOSPC, true);
  EXPECT_EQ(ExitOf([&] { table.UpdateChannelFiles(); }), "ECode");
  EXPECT_EQ(run.ECode, 295);
  EXPECT_EQ(table.CurrentElement(), channels.back());
  EXPECT_EQ(table.RecordsWritten(1), torn - 1);
  table.Release();
  std::string expected = bytes;
  for (int k = 0; k + 1 < torn; ++k)
    expected = WithRecord(expected, channels[static_cast<std::size_t>(k)],
                          Half("NEW" + std::to_string(channels[static_cast<std::size_t>(k)])));
  EXPECT_EQ(ChannelFileDifference(dir.Read("f.nme"), expected), "")
      << "the file should end with the records written before the torn one, and nothing of it";
}

INSTANTIATE_TEST_SUITE_P(Records, TornRecordTest,
                         ::testing::Values(TornCase{"TheOnlyNewRecord", {12}},
                                           TornCase{"TheSecondOfTwoNewRecords", {12, 14}}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tolvex::testing
