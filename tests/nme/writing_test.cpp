// nme set, clear and copy: exactly the records asked for are written, each as its 11 bytes, and when the
// host refuses, no record is left torn and the message says what happened.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "nme_fixture.h"
#include "support/pipe_feed.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

// 40 records and 4 bytes that are no record.
std::string FortyRecords() {
  // Names not set here stay empty, which makes their channels unassigned. The result is 444 bytes:
  // 40 records of 11, channel 39 at 429 to 439, and the piece from 440 on, where a record for
  // channel 40 would begin.
  std::vector<std::string> names(40);
  names[0] = "ZERO", names[1] = "GENERAL", names[3] = "NEWS", names[12] = "MUSIC", names[39] = "LAST";
  return ChannelFile(40, names) + "\x01\x02\x03\x04";
}

TEST_F(NmeTest, SetAndClearWriteExactlyOneRecordAndNothingElse) {
  const struct {
    std::vector<std::string> arguments;
    int channel;
    std::string record;
  } cases[] = {
      {{"set", "CHANNELS.NME", "12", "JAZZ"}, 12, Record("JAZZ")},
      {{"set", "CHANNELS.NME", "2", "TENCHARSXY"}, 2, std::string("TENCHARSXY\0", 11)},
      {{"set", "CHANNELS.NME", "5", "\u2554\u2550Z\u00FCrich"}, 5, Record("\xC9\xCDZ\x81rich")},
      {{"set", "CHANNELS.NME", "1", "--", "-DASH-"}, 1, Record("-DASH-")},
      // Decomposed, as macOS pastes it: the letter and its mark are the one letter, which counts once.
      {{"set", "CHANNELS.NME", "7", "Cafe\u0301"}, 7, Record("Caf\x82")},
      {{"set", "CHANNELS.NME", "8", "ABCDEFGHIe\u0301"}, 8, std::string("ABCDEFGHI\x82\0", 11)},
      {{"clear", "CHANNELS.NME", "3"}, 3, Record("")},
      {{"clear", "CHANNELS.NME", "39"}, 39, Record("")},
  };
  for (const auto& c : cases) {
    const std::string before = FortyRecords();
    Put("CHANNELS.NME", before);
    const int writes = host.Calls(HostCall::Write), reserves = host.Calls(HostCall::Reserve);
    const NmeRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Bytes("CHANNELS.NME"), WithRecord(before, c.channel, c.record)) << c.arguments[2];
    EXPECT_EQ(host.Calls(HostCall::Write) - writes, 1);  // one positioned write of 11 bytes
    EXPECT_EQ(host.Calls(HostCall::Reserve) - reserves, 1);
  }
  EXPECT_GE(host.Calls(HostCall::Sync), 6);
  EXPECT_EQ(std::count(watched.heldAtWrite.begin(), watched.heldAtWrite.end(), false), 0);
}

// Every byte a name can hold, ten to a name: 1 to 255 but the blank, which names never get.
std::vector<std::string> EveryNameByte() {
  // One empty name to begin with, so that back() has something to return on the first pass.
  std::vector<std::string> names(1);
  // The counter is an int because a byte-sized one would wrap to 0 after 255 and the loop would
  // not end.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == ' ') continue;
    // A new name is begun only when another byte needs it, so no empty one is left at the end. The
    // 254 bytes make 25 full names and one of four.
    if (names.back().size() == 10) names.emplace_back();
    names.back() += static_cast<char>(byte);
  }
  // Inserted last, it moves the 26 names to channels 1 to 26.
  names.insert(names.begin(), "");  // channel 0
  return names;
}

// A round trip: what list prints for a name is given back to set, and the second file must end up
// equal to the first. It holds only if every byte has a shown form of its own that set turns back
// into that byte.
TEST_F(NmeTest, EveryNameShownComesBackAsTheSameBytes) {
  const std::vector<std::string> names = EveryNameByte();
  Put("ALL.NME", ChannelFile(names.size(), names));
  const NmeRun listed = Run({"list", "ALL.NME"});
  ASSERT_EQ(listed.status, 0);
  // As many records as ALL.NME but without names, so the files can be equal only through the set
  // runs below.
  Put("NEW.NME", ChannelFile(names.size()));
  std::istringstream lines(listed.out);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // The line is split at its first tab and everything after it is the name, kept whole.
    const std::string channel = line.substr(0, line.find('\t')), shown = line.substr(line.find('\t') + 1);
    EXPECT_EQ(Run({"get", "ALL.NME", channel}).out, shown + "\n");
    // After "--" the name is taken as it stands, whatever character it begins with.
    const NmeRun set = Run({"set", "NEW.NME", channel, "--", shown});
    EXPECT_EQ(set.status, 0) << set.err;
  }
  // Channel 0 is in the file but not in the list, so 26 lines for 27 records. Without this count
  // an empty listing would skip the loop unnoticed.
  EXPECT_EQ(count, names.size() - 1);
  EXPECT_EQ(Bytes("NEW.NME"), Bytes("ALL.NME"));
}

// The same channels first in a dry run, then for real, so that what was announced can be held
// against what was written.
TEST_F(NmeTest, RangesAndListsTakeEveryChannelInThem) {
  Put("CHANNELS.NME", FortyRecords());
  NmeRun run = Run({"clear", "CHANNELS.NME", "1,3-4,12-12", "--dry-run"});
  // A line is the channel, the name it has and the name it would get, with tabs between. The last
  // is empty here because the channels are cleared.
  EXPECT_EQ(run.out, "1\tGENERAL\t\n3\tNEWS\t\n12\tMUSIC\t\n");  // channel 4 is unassigned already
  EXPECT_EQ(Run({"clear", "CHANNELS.NME", "1,3-4,12-12"}).status, 0);
  // Counted over both runs: the dry run wrote nothing, and the real one wrote channels 1, 3 and 12
  // but not 4.
  EXPECT_EQ(host.Calls(HostCall::Write), 3);
  const std::string cleared =
      WithRecord(WithRecord(WithRecord(FortyRecords(), 1, Record("")), 3, Record("")), 12, Record(""));
  EXPECT_EQ(Bytes("CHANNELS.NME"), cleared);

  Put("FROM.NME", ChannelFile(40, {"", "A", "B", "C", "D", "", "", "", "", "", "", "", "L"}));
  // Several arguments are taken together, each a list of its own, and channel 2 is in both. D in
  // channel 4 was not asked for and must not arrive.
  EXPECT_EQ(Run({"copy", "FROM.NME", "CHANNELS.NME", "2-3", "12,1-2"}).status, 0);
  EXPECT_EQ(Bytes("CHANNELS.NME"),
            WithRecord(WithRecord(WithRecord(WithRecord(cleared, 1, Record("A")), 2, Record("B")), 3, Record("C")), 12,
                       Record("L")));
}

TEST_F(NmeTest, ARecordBeyondTheEndLeavesUnassignedChannelsBetween) {
  Put("CHANNELS.NME", ChannelFile(3, {"ZERO", "ONE", "TWO"}));
  EXPECT_EQ(Run({"set", "CHANNELS.NME", "10", "TEN"}).status, 0);
  EXPECT_EQ(Bytes("CHANNELS.NME"), ChannelFile(11, {"ZERO", "ONE", "TWO", "", "", "", "", "", "", "", "TEN"}));
  EXPECT_EQ(Run({"set", "CHANNELS.NME", "6144", "LAST"}).status, 0);
  EXPECT_EQ(Bytes("CHANNELS.NME").size(), 67'595u);
  EXPECT_EQ(Run({"get", "CHANNELS.NME", "6144"}).out, "LAST\n");

  // The piece of fewer than 11 bytes at the end is never rewritten; it becomes part of a record, and a note
  // says so.
  Put("PIECE.NME", ChannelFile(3, {"ZERO", "ONE"}) + "ABCD");
  const NmeRun run = Run({"set", "PIECE.NME", "5", "FIVE"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Bytes("PIECE.NME"), ChannelFile(3, {"ZERO", "ONE"}) + "ABCD" + std::string(7 + 11, '\0') + Record("FIVE"));
  EXPECT_EQ(run.err, "nme: PIECE.NME: the 4 bytes after its last record become part of channel 3\n");

  // Written over as well as beyond, the piece is gone whole: nothing to say.
  Put("PIECE.NME", ChannelFile(3, {"ZERO", "ONE"}) + "ABCD");
  Put("LIST", "3\tTHREE\n5\tFIVE\n");
  const NmeRun over = Run({"apply", "PIECE.NME", "LIST"});
  EXPECT_EQ(over.status, 0);
  EXPECT_EQ(Bytes("PIECE.NME"), ChannelFile(6, {"ZERO", "ONE", "", "THREE", "", "FIVE"}));
  EXPECT_EQ(over.err, "");
}

// Of names that differ only in case at some step of the path, the one as given is the file written; a name
// not there as given takes the first match in byte order, as the editor does.
TEST_F(NmeTest, TheNameAsGivenWinsAtEveryStepOverNamesThatDifferInCase) {
  const std::string before = ChannelFile(4, {"", "GENERAL"});
  const char* const files[] = {"sub/chan.nme", "Sub/chan.nme", "Sub/CHAN.NME"};
  const struct {
    const char* given;
    const char* written;
  } cases[] = {
      {"sub/chan.nme", "sub/chan.nme"}, {"Sub/chan.nme", "Sub/chan.nme"},
      {"sub/CHAN.NME", "sub/chan.nme"},  // the only match in sub
      {"SUB/chan.nme", "Sub/chan.nme"},  // Sub before sub
      {"sUb/Chan.Nme", "Sub/CHAN.NME"},  // the name in upper case
  };
  fs::create_directories(dir.Path() / "sub");
  fs::create_directories(dir.Path() / "Sub");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    for (const char* file : files) Put(file, before);
    const NmeRun run = Run({"set", c.given, "3", "X"});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* file : files)
      EXPECT_EQ(Bytes(file), std::string(file) == c.written ? WithRecord(before, 3, Record("X")) : before) << file;
  }
}

// An unneeded write would change the time stamp for nothing, and for a channel beyond the end it
// would make the file grow by empty records.
TEST_F(NmeTest, NothingIsWrittenForAChannelThatHoldsItsRecordAlready) {
  Put("CHANNELS.NME", FortyRecords());
  const struct {
    std::vector<std::string> arguments;
  } cases[] = {
      {{"set", "CHANNELS.NME", "3", "NEWS"}},
      {{"clear", "CHANNELS.NME", "2"}},
      {{"clear", "CHANNELS.NME", "40"}},  // beyond the end: unassigned already
      {{"clear", "CHANNELS.NME", "6144"}},
  };
  for (const auto& c : cases) {
    const NmeRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
  }
  // The file and both counts are looked at once after all four runs, since none of them may have
  // written.
  EXPECT_EQ(Bytes("CHANNELS.NME"), FortyRecords());
  EXPECT_EQ(host.Calls(HostCall::Write), 0);
  EXPECT_EQ(host.Calls(HostCall::Sync), 0);
  // The whole record counts: a name followed by other bytes than zeros is written anew.
  Put("CHANNELS.NME", Record("") + std::string("AB\0JUNK\0\0\0\0", 11));
  EXPECT_EQ(Run({"set", "CHANNELS.NME", "1", "AB"}).status, 0);
  EXPECT_EQ(Bytes("CHANNELS.NME"), Record("") + Record("AB"));
}

TEST_F(NmeTest, ABadNameOrChannelWritesNothing) {
  Put("CHANNELS.NME", FortyRecords());
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"set", "CHANNELS.NME", "12", "NE WS"}, "channel 12: the name \"NE WS\" has a blank; channel names have none"},
      {{"set", "CHANNELS.NME", "12", "ELEVENCHARS"},
       "channel 12: the name \"ELEVENCHARS\" is longer than 10 characters"},
      {{"set", "CHANNELS.NME", "12", ""}, "channel 12: the name is empty (nme clear leaves a channel unassigned)"},
      {{"set", "CHANNELS.NME", "12", "\u20ACURO"},
       "channel 12: the character \"\u20AC\" (U+20AC) of the name \"\u20ACURO\" is not in code page 437"},
      {{"set", "CHANNELS.NME", "12", "Sa\u0303o"},
       "channel 12: the character \"\u0303\" (U+0303) of the name \"Sa\u0303o\" is not in code page 437"},
      {{"set", "CHANNELS.NME", "12", "A\tB"},
       "channel 12: the character U+0009 of the name \"A\\x09B\" is not in code page 437"},
      {{"set", "CHANNELS.NME", "12", "\xff\xfe"}, "channel 12: the name \"\\xff\\xfe\" is not UTF-8"},
      {{"set", "CHANNELS.NME", "0", "ZERO"}, "channel 0 is out of range: channels are 1 to 6,144"},
      {{"set", "CHANNELS.NME", "6145", "X"}, "channel 6145 is out of range: channels are 1 to 6,144"},
      {{"set", "CHANNELS.NME", "99999999999999999999", "X"},
       "channel 99999999999999999999 is out of range: channels are 1 to 6,144"},
      {{"clear", "CHANNELS.NME", "+5"}, "\"+5\" is not a channel number: channels are 1 to 6,144"},
      {{"clear", "CHANNELS.NME", "0x10"}, "\"0x10\" is not a channel number: channels are 1 to 6,144"},
      {{"clear", "CHANNELS.NME", "5.0"}, "\"5.0\" is not a channel number: channels are 1 to 6,144"},
      {{"clear", "CHANNELS.NME", " 5"}, "\" 5\" is not a channel number: channels are 1 to 6,144"},
      {{"copy", "OTHER.NME", "CHANNELS.NME", "3", "x"}, "\"x\" is not a channel number: channels are 1 to 6,144"},
  };
  for (const auto& c : cases) {
    const NmeRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "nme: CHANNELS.NME: " + c.err + "\n");
  }
  EXPECT_EQ(host.Calls(HostCall::Open), 0);  // not even opened
  EXPECT_EQ(Bytes("CHANNELS.NME"), FortyRecords());
}

TEST_F(NmeTest, AReadOnlyFileIsNotWritten) {
  const std::string path = Put("CHANNELS.NME", FortyRecords());
  // Without write permission for anyone, the refusal must come as a message of its own and leave
  // the bytes alone.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const NmeRun run = Run({"set", "CHANNELS.NME", "12", "JAZZ"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "nme: CHANNELS.NME: cannot be written: it is read-only\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), FortyRecords());
  // A dry run checks what the real run checks, and fails as it would.
  const NmeRun dry = Run({"set", "--dry-run", "CHANNELS.NME", "12", "JAZZ"});
  EXPECT_EQ(dry.status, 2);
  EXPECT_EQ(dry.out, "");
  EXPECT_EQ(dry.err, "nme: CHANNELS.NME: cannot be written: it is read-only\n");
}

// Space for a record is reserved before its first byte is written. A full disk therefore shows at
// the reservation, when the file is still as it was.
TEST_F(NmeTest, AFullDiskRefusesARecordBeforeAnyByteOfIt) {
  Put("CHANNELS.NME", FortyRecords());
  host.Fail(HostCall::Reserve, 1, ENOSPC);
  const NmeRun run = Run({"set", "CHANNELS.NME", "100", "JAZZ"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "nme: CHANNELS.NME: channel 100 cannot be written: the disk is full; nothing of it was written\n");
  EXPECT_EQ(host.Calls(HostCall::Write), 0);
  EXPECT_EQ(Bytes("CHANNELS.NME"), FortyRecords());

  // Of several records, those before the refused one are written.
  Put("OTHER.NME", ChannelFile(60, {"", "G", "", "N", "", "", "", "SEVEN"}));
  // The failing call is given by its number since the test began: counting on from now, the first
  // two reservations succeed and the third is refused. A quota used up (EDQUOT) is told in the
  // same words as a full disk.
  host.Fail(HostCall::Reserve, host.Calls(HostCall::Reserve) + 3, EDQUOT);
  // Asked for as 7, 3, 1 but written in rising order, so 1 and 3 are done when 7 is refused, and
  // the message can speak of the channels before it.
  const NmeRun copy = Run({"copy", "OTHER.NME", "CHANNELS.NME", "7", "3", "1"});
  EXPECT_EQ(copy.status, 2);
  EXPECT_EQ(copy.err,
            "nme: CHANNELS.NME: channel 7 cannot be written: the disk is full; nothing of it was written; "
            "the 2 channels before it were written\n");
  // What was written stays: copy does not take back the finished records when a later one is
  // refused.
  EXPECT_EQ(Bytes("CHANNELS.NME"), WithRecord(WithRecord(FortyRecords(), 1, Record("G")), 3, Record("N")));
}

// The host takes 5 of the 11 bytes and then refuses the other 6, which would leave a torn record.
// The old bytes, and the old length where the file had grown, must both come back.
TEST_F(NmeTest, AWriteThatFailsHalfWayIsPutBack) {
  // Each place needs something else put back. Channel 39 ends where the piece begins; channel 40
  // covers the piece's 4 bytes and makes the file longer; channel 300 starts at 3,300, so 5 bytes
  // of it stretch the file from 444 to 3,305.
  const struct {
    int channel;
    int error;
    std::string said;
  } cases[] = {
      {12, ENOSPC, "the disk is full"},                                        // over a record
      {39, EIO, "the disk reported a fault"},                                  // over the last one
      {40, EFBIG, "the file would grow beyond the size allowed (ulimit -f)"},  // over the piece at the end
      {300, ENOSPC, "the disk is full"},                                       // beyond the end
  };
  for (const auto& c : cases) {
    Put("CHANNELS.NME", FortyRecords());
    const int writes = host.Calls(HostCall::Write);
    // The numbers count on from the writes so far: the run's first write is cut short and its
    // second fails. Later ones work again, so the old bytes can be written back.
    host.Short(HostCall::Write, writes + 1, 5);
    host.Fail(HostCall::Write, writes + 2, c.error);
    const NmeRun run = Run({"set", "CHANNELS.NME", std::to_string(c.channel), "JAZZ"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "nme: CHANNELS.NME: channel " + std::to_string(c.channel) + " cannot be written: " + c.said +
                           "; it was put back as it was\n");
    EXPECT_EQ(Bytes("CHANNELS.NME"), FortyRecords()) << c.channel;
  }
  // Refused outright: nothing to put back.
  Put("CHANNELS.NME", FortyRecords());
  // With the very first write refused not a byte has arrived, and the message says "nothing of it
  // was written" instead of "put back".
  host.Fail(HostCall::Write, host.Calls(HostCall::Write) + 1, EFBIG);
  EXPECT_EQ(Run({"set", "CHANNELS.NME", "6144", "JAZZ"}).err,
            "nme: CHANNELS.NME: channel 6144 cannot be written: the file would grow beyond the size allowed (ulimit "
            "-f); nothing of it was written\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), FortyRecords());
}

// Two channels beyond the end, the second refused part of the way: putting it back cuts the file to where
// it ended before that write, which is after the first new channel, so that channel stays as the message
// says; the file does not go back to its length when it was read.
TEST_F(NmeTest, AFailedWritePastTheEndKeepsTheChannelWrittenBeforeIt) {
  const std::string ours = ChannelFile(20, {"", "GENERAL", "SYSOPS"});
  std::vector<std::string> hub(50);
  hub[30] = "THIRTY", hub[40] = "FORTY";
  Put("HUB.NME", ChannelFile(50, hub));
  const struct {
    const char* name;
    std::size_t taken;  // bytes of the second record the disk takes before it is full; 0: none
    std::string state;
  } cases[] = {
      {"cut short, then put back", 5, "it was put back as it was"},
      {"refused outright", 0, "nothing of it was written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put("CHANNELS.NME", ours);
    const int writes = host.Calls(HostCall::Write);
    if (c.taken > 0) host.Short(HostCall::Write, writes + 2, c.taken);
    host.Fail(HostCall::Write, writes + (c.taken > 0 ? 3 : 2), ENOSPC);
    const NmeRun run = Run({"copy", "HUB.NME", "CHANNELS.NME", "30", "40"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "nme: CHANNELS.NME: channel 40 cannot be written: the disk is full; " + c.state +
                           "; the channel before it was written\n");
    EXPECT_EQ(ChannelFileDifference(Bytes("CHANNELS.NME"), WithRecord(ours, 30, Record("THIRTY"))), "")
        << "the file ends with channel 30 as written";
  }
}

// The record is written by the time either call fails, but status 0 would promise more than the
// host confirmed. The two messages differ in what is still certain.
TEST_F(NmeTest, AFailedFlushOrCloseIsTrouble) {
  Put("CHANNELS.NME", FortyRecords());
  host.Fail(HostCall::Sync, 1, EIO);
  NmeRun run = Run({"set", "CHANNELS.NME", "12", "JAZZ"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "nme: CHANNELS.NME: the channels written may not have reached the disk: the disk reported a fault\n");
  host.Fail(HostCall::Close, host.Calls(HostCall::Close) + 1, EIO);  // the one file the run opens
  run = Run({"set", "CHANNELS.NME", "12", "ROCK"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "nme: CHANNELS.NME: the channels were written, but closing the file failed: the disk reported a fault\n");
}

// Neither written nor backed up, nor shown as if it would be.
TEST_F(NmeTest, AFileReplacedAfterItWasReadIsNotWritten) {
  for (const std::string option : {"", "--backup=force", "--backup", "--dry-run"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> arguments{"set", "CHANNELS.NME", "12", "JAZZ"};
    if (!option.empty()) arguments.push_back(option);
    Put("CHANNELS.NME", FortyRecords());
    Put("NEWER.NME", ChannelFile(5, {"", "NEWER"}));
    fs::remove(dir.Path() / "CHANNELS.NME.BAK");  // what a case before left, so that each stands alone
    watched.afterOpen = [&] { fs::rename(dir.Path() / "NEWER.NME", dir.Path() / "CHANNELS.NME"); };
    const int writes = host.Calls(HostCall::Write);
    const NmeRun run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "nme: CHANNELS.NME: is no longer the file that was read (it was moved, removed or replaced "
              "meanwhile); nothing was written\n");
    EXPECT_EQ(Bytes("CHANNELS.NME"), ChannelFile(5, {"", "NEWER"}));
    EXPECT_EQ(host.Calls(HostCall::Write), writes) << "something was written before the name was checked";
    EXPECT_FALSE(fs::exists(dir.Path() / "CHANNELS.NME.BAK"))
        << "a backup was made of a file the name no longer leads to";
  }
}

// Another program renames a file over the name (or takes the name away) while nme writes: the records still
// go to the file nme holds open, which the name no longer leads to, so the run is trouble, never a success.
TEST_F(NmeTest, AFileReplacedWhileItIsWrittenIsTrouble) {
  const std::string kSaid =
      "nme: CHANNELS.NME: was replaced or deleted by another program while the changes were written: they went "
      "to the file it named before, not to the one it names now\n";
  const std::string newer = ChannelFile(5, {"", "NEWER"});
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    bool replaced;  // else only taken away
    std::string held;
  } cases[] = {
      {"between two writes",
       {"clear", "CHANNELS.NME", "3,12"},
       true,
       WithRecord(WithRecord(FortyRecords(), 3, Record("")), 12, Record(""))},
      {"after the only write",
       {"set", "CHANNELS.NME", "12", "JAZZ"},
       true,
       WithRecord(FortyRecords(), 12, Record("JAZZ"))},
      {"the name taken away",
       {"set", "CHANNELS.NME", "12", "JAZZ"},
       false,
       WithRecord(FortyRecords(), 12, Record("JAZZ"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("CHANNELS.NME", FortyRecords());
    fs::remove(dir.Path() / "HELD.NME");
    fs::create_hard_link(dir.Path() / "CHANNELS.NME", dir.Path() / "HELD.NME");  // what nme holds open, kept
    Put("NEWER.NME", newer);
    watched.afterWriteAt = [&] {
      watched.afterWriteAt = nullptr;
      if (c.replaced) fs::rename(dir.Path() / "NEWER.NME", dir.Path() / "CHANNELS.NME");
      else fs::remove(dir.Path() / "CHANNELS.NME");
    };
    const NmeRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, kSaid);
    EXPECT_EQ(Bytes("HELD.NME"), c.held) << "every record went to the file that was open";
    if (c.replaced) {
      EXPECT_EQ(Bytes("CHANNELS.NME"), newer);
    }
  }
}

TEST_F(NmeTest, ASignalWhileWritingActsOnceTheFileIsWhole) {
  Put("CHANNELS.NME", FortyRecords());
  Put("OTHER.NME", ChannelFile(30, {"", "A", "B", "C"}));
  signals.arriving = SIGTERM;
  const NmeRun run = Run({"copy", "OTHER.NME", "CHANNELS.NME", "--differing"});
  EXPECT_EQ(run.status, 128 + SIGTERM);
  // Every record was written, channel 39 (beyond the end of OTHER.NME, so unassigned there) too.
  EXPECT_EQ(Run({"diff", "OTHER.NME", "CHANNELS.NME"}).out, "");
  EXPECT_EQ(signals.holds, 1);
  EXPECT_FALSE(watched.heldAtWrite.empty());
  EXPECT_EQ(std::count(watched.heldAtWrite.begin(), watched.heldAtWrite.end(), false), 0);
}

TEST_F(NmeTest, CopyTakesTheNamesOfTheGivenChannels) {
  Put("FROM.NME", ChannelFile(200, {"", "G", "", "NEWS", "", "", "", "", "", "", "", "", "JAZZ"}));
  Put("TO.NME", FortyRecords());
  // The channels come in no order and 12 comes twice, which changes nothing in the result.
  EXPECT_EQ(Run({"copy", "FROM.NME", "TO.NME", "12", "1", "150", "12"}).status, 0);
  std::string expected = WithRecord(WithRecord(FortyRecords(), 1, Record("G")), 12, Record("JAZZ"));
  EXPECT_EQ(Bytes("TO.NME"), expected);  // channel 150 is unassigned in both: nothing written for it
  // An unassigned channel clears the name; one beyond the end of FROM.NME counts as unassigned.
  Put("SHORT.NME", ChannelFile(2, {"", ""}));
  // SHORT.NME holds channels 0 and 1 only: channel 1 is unassigned by its record, channel 39 for
  // want of one.
  EXPECT_EQ(Run({"copy", "SHORT.NME", "TO.NME", "1", "39"}).status, 0);
  expected = WithRecord(WithRecord(expected, 1, Record("")), 39, Record(""));
  EXPECT_EQ(Bytes("TO.NME"), expected);
}

// A record copied beyond a piece of fewer than 11 bytes at the end makes the piece begin a record: a
// channel the copy takes holds the source's name there too, and the same copy again writes nothing.
TEST_F(NmeTest, CopyBeyondAShortLastPieceLeavesWhatTheSourceHas) {
  Put("FROM.NME", ChannelFile(10, {"", "ONE", "", "", "", "", "", "", "", "NEWS"}));
  const std::string records = ChannelFile(3, {"ZERO", "ONE"});
  const std::string nine = std::string(5 * 11, '\0') + Record("NEWS");  // channels 4 to 9 after channel 3
  const struct {
    std::vector<std::string> channels;
    std::string after;
    std::string err;
  } cases[] = {
      {{"3,9"}, records + Record("") + nine, ""},
      {{"--differing"}, records + Record("") + nine, ""},
      // Not taken: the piece is what channel 3 holds, and the note says so.
      {{"9"},
       records + "xyz" + std::string(8, '\0') + nine,
       "nme: TO.NME: the 3 bytes after its last record become part of channel 3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels.front());
    Put("TO.NME", records + "xyz");
    std::vector<std::string> arguments{"copy", "FROM.NME", "TO.NME"};
    arguments.insert(arguments.end(), c.channels.begin(), c.channels.end());
    const NmeRun run = Run(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Bytes("TO.NME"), c.after);
    const int writes = host.Calls(HostCall::Write);
    EXPECT_EQ(Run(arguments).status, 0);
    EXPECT_EQ(host.Calls(HostCall::Write), writes) << "the same copy again wrote";
  }
  EXPECT_EQ(Run({"diff", "FROM.NME", "TO.NME"}).status, 1);  // channel 3, left as the piece made it
  Put("TO.NME", records + "xyz");
  EXPECT_EQ(Run({"copy", "FROM.NME", "TO.NME", "--differing"}).status, 0);
  // Only channel 0 still differs, which copy never writes and diff lists in no line.
  const NmeRun diff = Run({"diff", "FROM.NME", "TO.NME"});
  EXPECT_EQ(diff.out, "") << "a channel that the copy should have made the same";
  EXPECT_EQ(diff.err, "nme: FROM.NME and TO.NME also differ where no line shows it: channel 0\n");
}

TEST_F(NmeTest, CopyDifferingMakesTheFilesTheSameByTheMarkerRule) {
  Put("HUB.NME", ChannelFile(50, {"", "GENERAL", "SYSOPS", "news", "", "", "", "", "", "", "", "", "MUSIC"}));
  Put("OURS.NME", FortyRecords());
  const NmeRun dry = Run({"copy", "--dry-run", "HUB.NME", "OURS.NME", "--differing"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out, "2\t\tSYSOPS\n3\tNEWS\tnews\n39\tLAST\t\n");
  EXPECT_EQ(Bytes("OURS.NME"), FortyRecords());
  EXPECT_EQ(host.Calls(HostCall::Write), 0);

  EXPECT_EQ(Run({"copy", "HUB.NME", "OURS.NME", "--differing"}).status, 0);
  EXPECT_EQ(Run({"diff", "HUB.NME", "OURS.NME"}).out, "");
  EXPECT_EQ(Bytes("OURS.NME").size(), FortyRecords().size());  // channel 0 and the piece at the end untouched
  EXPECT_EQ(Bytes("OURS.NME").substr(0, 11), Record("ZERO"));
}

// A source with no whole record (an empty download, a pipe whose writer failed) is no list of unassigned
// channels: copy refuses it before the target is opened, whatever channels it was asked for.
TEST_F(NmeTest, CopyRefusesASourceThatHoldsNoRecord) {
  // Without the refusal, --differing would take every channel of such a source as unassigned and
  // clear all names in the target.
  const struct {
    const char* what;
    std::string bytes;  // of the source
    bool piped;         // given as "-", through a real pipe
    std::vector<std::string> asked;
  } cases[] = {
      {"an empty file", "", false, {"--differing"}},
      {"a piece of a record", "GENERAL", false, {"1-3"}},
      {"an empty file, a dry run", "", false, {"--differing", "--dry-run"}},
      {"an empty pipe", "", true, {"--differing"}},
      {"a pipe with a piece of a record", "GEN", true, {"1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("OURS.NME", FortyRecords());
    Put("HUB.NME", c.bytes);
    PipeFeed feed(c.bytes, 2);
    // Set for every case, but read only where the source is given as "-".
    input = feed.Fd();
    std::vector<std::string> arguments{"copy", c.piped ? "-" : "HUB.NME", "OURS.NME"};
    arguments.insert(arguments.end(), c.asked.begin(), c.asked.end());
    const int opened = host.Calls(HostCall::Open);
    const NmeRun run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("nme: ") + (c.piped ? "standard input" : "HUB.NME") +
                           ": holds no channel record; nothing was written\n");
    EXPECT_EQ(Bytes("OURS.NME"), FortyRecords());
    // A source file is one open and the pipe needs none; one more would be the target.
    EXPECT_EQ(host.Calls(HostCall::Open) - opened, c.piped ? 0 : 1);  // the target never opened
  }
  // One record is a source like any other, channel 0 alone included.
  Put("HUB.NME", Record("ZERO"));
  // Channels 1 to 39 are beyond the end of this source and so unassigned, which clears every name
  // in the target.
  EXPECT_EQ(Run({"copy", "HUB.NME", "OURS.NME", "--differing"}).status, 0);
  EXPECT_EQ(Run({"list", "OURS.NME"}).out, "");
}

TEST_F(NmeTest, BackupKeepsTheFileAsItWasWithItsTimeStamps) {
  const std::string path = Put("CHANNELS.NME", FortyRecords());
  // 400 days back, so that a backup stamped with the time of its making could not pass for one
  // that kept the file's own.
  const auto then = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(path, then);
  EXPECT_EQ(Run({"set", "--backup", "CHANNELS.NME", "12", "JAZZ"}).status, 0);
  EXPECT_EQ(Bytes("CHANNELS.NME.BAK"), FortyRecords());
  EXPECT_EQ(fs::last_write_time(dir.Path() / "CHANNELS.NME.BAK"), then);
  EXPECT_EQ(Bytes("CHANNELS.NME"), WithRecord(FortyRecords(), 12, Record("JAZZ")));

  // Never over an old backup, unless asked.
  NmeRun run = Run({"set", "--backup", "CHANNELS.NME", "12", "ROCK"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "nme: CHANNELS.NME.BAK: already exists (--backup=force replaces it); nothing was written to "
            "CHANNELS.NME\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), WithRecord(FortyRecords(), 12, Record("JAZZ")));
  EXPECT_EQ(Run({"set", "--backup=force", "CHANNELS.NME", "12", "ROCK"}).status, 0);
  // The forced backup holds the file as it was before this run, with JAZZ, not the bytes of the
  // first backup.
  EXPECT_EQ(Bytes("CHANNELS.NME.BAK"), WithRecord(FortyRecords(), 12, Record("JAZZ")));
  EXPECT_EQ(Bytes("CHANNELS.NME"), WithRecord(FortyRecords(), 12, Record("ROCK")));
  // Removed so that the next run gets as far as writing a backup instead of stopping at an old
  // one.
  fs::remove(dir.Path() / "CHANNELS.NME.BAK");

  // A backup that cannot be made stops the run before the file is touched, and leaves no half copy.
  const int writes = host.Calls(HostCall::Write);
  // The backup is written before any record, so the run's first write belongs to it.
  host.Fail(HostCall::Write, writes + 1, ENOSPC);
  run = Run({"set", "--backup", "CHANNELS.NME", "12", "BLUES"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "nme: CHANNELS.NME.BAK: the backup cannot be written: the disk is full; nothing was written to "
            "CHANNELS.NME\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), WithRecord(FortyRecords(), 12, Record("ROCK")));
  EXPECT_FALSE(fs::exists(dir.Path() / "CHANNELS.NME.BAK"));
  // Dry runs make none.
  EXPECT_EQ(Run({"set", "--backup", "--dry-run", "CHANNELS.NME", "12", "BLUES"}).status, 0);
  EXPECT_FALSE(fs::exists(dir.Path() / "CHANNELS.NME.BAK"));
  // The backup, too, is written with the signals held.
  EXPECT_EQ(std::count(watched.heldAtWrite.begin(), watched.heldAtWrite.end(), false), 0);
}

}  // namespace
}  // namespace tolvex::testing
