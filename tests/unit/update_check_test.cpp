// The update's check for other writers, at the edges of what was loaded. Before it writes, the update reads
// back each record it is about to write and compares it with the record as it was loaded: a record that
// differs was changed by another program, and nothing is written. So the table must know every record as it
// was loaded, also where that is no plain name with zeros after it, and where there was no record at all.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/table_fixture.h"

namespace tolvex::testing {
namespace {

// The channels the update took for another program's changes, for a failure to name.
std::string ChannelsTakenForAnothers(const channels::ChannelTable& table) {
  std::string channels;
  for (const channels::ChangedByAnother& changed : table.ChangesByAnother()) {
    if (channels.size() > 60) return channels + ", ...";
    channels += (channels.empty() ? "file " : ", file ") + std::to_string(changed.file) + " channel " +
                std::to_string(changed.channel);
  }
  return channels;
}

// A name given to a channel beyond a file's last record: in comparison mode the shorter file gets the
// channels the longer one has. The record right after the last one has no loaded record either.
struct PastTheEndCase {
  const char* name;
  int recordsOne;
  int recordsTwo;  // 0: single-file mode
  int file;        // the file that gets the name
  int channel;
  friend void PrintTo(const PastTheEndCase& c, std::ostream* out) { *out << c.name; }
};

class PastTheEndTest : public TableFixture, public ::testing::WithParamInterface<PastTheEndCase> {};

TEST_P(PastTheEndTest, IsWrittenAndNotTakenForAnotherProgramsChange) {
  const PastTheEndCase& c = GetParam();
  const std::string one = ChannelFile(static_cast<std::size_t>(c.recordsOne), {"", "GENERAL"});
  const std::string two = ChannelFile(static_cast<std::size_t>(c.recordsTwo), {"", "GENERAL"});
  Load(dir.Write("one.nme", one), c.recordsTwo == 0 ? "" : dir.Write("two.nme", two));

  Change(c.channel, c.file, Half("NEWNAME"));
  EXPECT_EQ(ExitOf([&] { table.UpdateChannelFiles(); }), "")
      << "ECode " << run.ECode << ": the update took " << ChannelsTakenForAnothers(table)
      << " for another program's change";
  table.Release();
  EXPECT_EQ(ChannelFileDifference(dir.Read("one.nme"), c.file == 1 ? WithRecord(one, c.channel, Half("NEWNAME")) : one),
            "")
      << "file 1";
  if (c.recordsTwo != 0) {
    EXPECT_EQ(
        ChannelFileDifference(dir.Read("two.nme"), c.file == 2 ? WithRecord(two, c.channel, Half("NEWNAME")) : two), "")
        << "file 2";
  }
}

INSTANTIATE_TEST_SUITE_P(Channels, PastTheEndTest,
                         ::testing::Values(PastTheEndCase{"RightAfterTheLastRecord", 10, 0, 1, 10},
                                           PastTheEndCase{"TwoRecordsPastTheEnd", 10, 0, 1, 11},
                                           PastTheEndCase{"FileOneShorterRightAfterItsLast", 10, 20, 1, 10},
                                           PastTheEndCase{"FileTwoShorterRightAfterItsLast", 20, 10, 2, 10},
                                           PastTheEndCase{"FileTwoShorterAtTheLongerOnesLast", 20, 10, 2, 19}),
                         [](const auto& p) { return std::string(p.param.name); });

// A record that holds more than its name with zero bytes after it: a stray byte after an unassigned
// record's leading zero or after a name's zero, or an end byte that is not zero. The table keeps it as it
// was loaded, so that the operator's new name for the channel is written and no other program is suspected.
struct OddRecordCase {
  const char* name;
  std::string record;  // 11 bytes
  friend void PrintTo(const OddRecordCase& c, std::ostream* out) { *out << c.name; }
};

class OddRecordTest : public TableFixture, public ::testing::WithParamInterface<OddRecordCase> {};

// The odd record stands in channels 1 to 2,999 (more than the loader reads ahead at once, so that it takes
// some of them with a transfer of their own and the rest from what it read ahead) and in the table's last
// channel, 6144; each is given a new name.
TEST_P(OddRecordTest, IsKnownAsLoadedWhenTheOperatorRenamesIt) {
  const std::string& odd = GetParam().record;
  ASSERT_EQ(odd.size(), 11u);
  std::vector<int> renamed;
  for (int channel = 1; channel < 3000; ++channel) renamed.push_back(channel);
  renamed.push_back(channels::kLastChannel);
  std::string bytes = ChannelFile(static_cast<std::size_t>(channels::kLastChannel) + 1);
  for (const int channel : renamed) bytes = WithRecord(bytes, channel, odd);
  Load(dir.Write("f.nme", bytes));

  std::string expected = bytes;
  for (const int channel : renamed) {
    Change(channel, 1, Half("N" + std::to_string(channel)));
    expected = WithRecord(expected, channel, Half("N" + std::to_string(channel)));
  }
  EXPECT_EQ(ExitOf([&] { table.UpdateChannelFiles(); }), "")
      << "ECode " << run.ECode << ": the update took " << ChannelsTakenForAnothers(table)
      << " for another program's change";
  table.Release();
  EXPECT_EQ(ChannelFileDifference(dir.Read("f.nme"), expected), "") << "the new names, as written";
}

INSTANTIATE_TEST_SUITE_P(
    Records, OddRecordTest,
    ::testing::Values(OddRecordCase{"UnassignedWithAStrayByteRightAfterItsZero",
                                    std::string("\0X\0\0\0\0\0\0\0\0\0", 11)},
                      OddRecordCase{"UnassignedWithAStrayByteInTheMiddle", std::string("\0\0\0\0\0X\0\0\0\0\0", 11)},
                      OddRecordCase{"UnassignedWithAnEndByte", std::string("\0\0\0\0\0\0\0\0\0\0X", 11)},
                      OddRecordCase{"NamedWithAStrayByteRightAfterItsZero", std::string("AB\0X\0\0\0\0\0\0\0", 11)},
                      OddRecordCase{"NamedWithJunkAtByteEight", std::string("AB\0\0\0\0\0\0X\0\0", 11)},
                      OddRecordCase{"EightCharactersWithJunkAtByteNine", std::string("ABCDEFGH\0X\0", 11)},
                      OddRecordCase{"TenCharactersWithAnEndByte", std::string("ABCDEFGHIJX", 11)}),
    [](const auto& p) { return std::string(p.param.name); });

class UpdateCheckTest : public TableFixture {};

// The table's last channel is checked as every other: another program's name there is never overwritten.
TEST_F(UpdateCheckTest, AnotherProgramsNameInTheTablesLastChannelStopsTheUpdate) {
  const std::string bytes = WithRecord(ChannelFile(10, {"", "GENERAL"}), channels::kLastChannel, Half("OLD"));
  Load(dir.Write("f.nme", bytes));
  Change(channels::kLastChannel, 1, Half("MINE"));
  const std::string theirs = WithRecord(bytes, channels::kLastChannel, Half("THEIRS"));
  dir.Write("f.nme", theirs);  // in place: the file loaded is the one written
  EXPECT_EQ(ExitOf([&] { table.UpdateChannelFiles(); }), "ECode") << "the update did not check channel 6144";
  EXPECT_EQ(run.ECode, 288);
  EXPECT_EQ(ChannelsTakenForAnothers(table), "file 1 channel 6144");
  table.Release();
  EXPECT_EQ(ChannelFileDifference(dir.Read("f.nme"), theirs), "") << "the other program's name";
}

}  // namespace
}  // namespace tolvex::testing
