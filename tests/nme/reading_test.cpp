// nme list, diff, get and find on small files: what they print, and their exit statuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nme_fixture.h"
#include "support/pipe_feed.h"
#include "support/sparse_files.h"
#include "support/string_out.h"

namespace tolvex::testing {
namespace {

using Names = std::vector<std::string>;

// Three records and four bytes that are no record.
const std::string kThirtySeven = Record("ZERO") + Record("NEWS") + Record("") + "ABCD";

// The 37-byte case holds 37 / 11 = 3 whole records, channels 0 to 2, and the last 4 bytes are
// dropped without a word on standard error. Of those three only NEWS is listed, since channel 2
// has no name. A name ends at its first zero byte or after ten characters, so TENCHARSXYZ loses
// its Z and AB hides the JUNK behind it. Strings with a zero byte inside are built with an
// explicit length, because a plain literal would be cut at that byte.
TEST_F(NmeTest, ListShowsTheNamedChannelsOfWhatTheFileHolds) {
  const struct {
    std::string bytes;
    std::string listed;
  } cases[] = {
      {"", ""},
      {"ABCDE", ""},                // a piece of fewer than 11 bytes is no record
      {kThirtySeven, "1\tNEWS\n"},  // channel 0 is never shown
      {Record("") + Record("TENCHARSXY") + "TENCHARSXYZ", "1\tTENCHARSXY\n2\tTENCHARSXY\n"},
      {Record("") + std::string("AB\0JUNK\0\0\0\0", 11), "1\tAB\n"},
      {Record("") + Record("Z\x81rich") + Record("\xC9\xCD\xBB"), "1\tZ\u00FCrich\n2\t\u2554\u2550\u2557\n"},
      // Control bytes never reach the terminal as they are: each byte shows as the PC's glyph for it, as on the
      // editor's screen; the backslash is itself.
      {Record("") +
           Record("A\x07"
                  "B\x1b[2J") +
           Record("\x7f\\\x01\x0d\x11\xff"),
       "1\tA\u2022B\u2190[2J\n2\t\u2302\\\u263A\u266A\u25C4\u00A0\n"},
  };
  for (const auto& c : cases) {
    Put("CHANNELS.NME", c.bytes);
    const NmeRun run = Run({"list", "CHANNELS.NME"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.listed);
    EXPECT_EQ(run.err, "");
  }
}

// With --all an unassigned channel still gets its line, the number and a tab with nothing after
// it. The four stray bytes add no channel 3.
TEST_F(NmeTest, ListAllShowsEveryChannelFromZeroToTheLastRecord) {
  Put("CHANNELS.NME", kThirtySeven);
  EXPECT_EQ(Run({"list", "--all", "CHANNELS.NME"}).out, "0\tZERO\n1\tNEWS\n2\t\n");
  // An empty file has not even a channel 0, so --all prints nothing; the option is also accepted
  // after the file name.
  Put("EMPTY.NME", "");
  EXPECT_EQ(Run({"list", "EMPTY.NME", "--all"}).out, "");
}

// The name is converted to UTF-8 and escaped for JSON, while "bytes" gives the whole record in
// hex. So the Z behind the zero byte is missing from the name of channel 2 but shows as 5a in
// 4101005a.
TEST_F(NmeTest, ListAsJson) {
  Put("CHANNELS.NME", Record("") + Record("\"Z\x81rich\"") + std::string("A\x01\0Z\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(Run({"list", "--json", "CHANNELS.NME"}).out,
            "[\n"
            "{\"channel\": 1, \"name\": \"\\\"Z\u00FCrich\\\"\", \"bytes\": \"225a817269636822000000\"},\n"
            "{\"channel\": 2, \"name\": \"A\u263A\", \"bytes\": \"4101005a00000000000000\"}\n"
            "]\n");
  Put("EMPTY.NME", "");
  EXPECT_EQ(Run({"list", "--json", "EMPTY.NME"}).out, "[]\n");
}

// The file has 6,145 records, 67,595 bytes, which is more than 64 KiB: a reader with a buffer of
// that size would need a second read and fail here.
TEST_F(NmeTest, ReadingReadsAFullFileWithOneRead) {
  std::string full;
  for (int channel = 0; channel <= 6144; ++channel) full += Record(channel % 3 ? "NAME" + std::to_string(channel) : "");
  Put("ONE.NME", full);
  Put("TWO.NME", full);
  EXPECT_EQ(Run({"list", "ONE.NME"}).status, 0);
  EXPECT_EQ(host.Calls(HostCall::Read), 1);
  EXPECT_EQ(Run({"diff", "ONE.NME", "TWO.NME"}).status, 0);
  // The host's count runs on through the whole test: 1 from list, and 2 more for the two files of
  // diff.
  EXPECT_EQ(host.Calls(HostCall::Read), 3);
}

TEST_F(NmeTest, NamesBeyondTheEditorsLastChannelAreNotShownButNoted) {
  std::string bytes = Record("") + Record("FIRST");
  // The resize fills channels 2 to 6143 with zeros, so the records appended next are channels 6144
  // to 6147. The note must name 6146, the last channel with a name, and not 6147, the last record.
  bytes.resize(6144 * 11, '\0');
  bytes += Record("LAST") + Record("") + Record("BEYOND") + Record("");
  Put("BIG.NME", bytes);
  const NmeRun run = Run({"list", "BIG.NME"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "1\tFIRST\n6144\tLAST\n");
  EXPECT_EQ(run.err,
            "nme: BIG.NME: holds named channels beyond 6,144 (the last is channel 6146), which the editor "
            "cannot load; they are not shown\n");
  // Channel 6144 itself is still within reach; the limit is inclusive.
  EXPECT_EQ(Run({"get", "BIG.NME", "6144"}).out, "LAST\n");
  // Unnamed records beyond it are no news.
  bytes.resize(6147 * 11);
  bytes += Record("");
  // The first 6,145 records, channels 0 to 6144, are kept and three zeroed ones follow. The file
  // is as long as before, but BEYOND is gone, and with it the reason for the note.
  Put("BIG.NME", bytes.substr(0, 6145 * 11) + std::string(3 * 11, '\0'));
  EXPECT_EQ(Run({"list", "BIG.NME"}).err, "");
}

// Looking for named records beyond the table, nme passes the holes of a sparse file over unread, as the
// editor's loader does: a record that begins in a hole is unassigned, whatever follows it. Each file gives
// the same note on a host that cannot tell its holes, where it is read whole.
TEST_F(NmeTest, TheHolesBeyondTheTableAreNotRead) {
  constexpr std::uint64_t kBlock = 4096;
  constexpr std::uint64_t kTable = 6145 * 11;
  // Block boundaries far beyond the table, at which no record begins.
  const std::uint64_t late = 64 * 1024 * 1024 - 3 * kBlock, later = late + 2 * kBlock;
  const auto recordBefore = [](std::uint64_t offset) { return (offset - 1) / 11 * 11; };
  const auto channelAt = [](std::uint64_t offset) { return std::to_string(offset / 11); };
  const std::string note = "nme: F.NME: holds named channels beyond 6,144 (the last is channel ";
  const std::string tail = "), which the editor cannot load; they are not shown\n";
  const struct {
    const char* name;
    std::uint64_t size;
    std::vector<Piece> pieces;
    std::string err;
    bool large;  // too large to read whole in a test
  } cases[] = {
      {"a name at the end of 20 GiB",
       20ull << 30,
       {{11, Record("FIRST")}, {recordBefore(20ull << 30) - 11, Record("LATE")}},
       note + channelAt(recordBefore(20ull << 30) - 11) + tail,
       true},
      {"a name, then a hole to the end",
       64 << 20,
       {{kTable + 110, Record("MID")}},
       note + channelAt(kTable + 110) + tail,
       false},
      // The record's first byte lies in a hole and the rest in data: unassigned.
      {"a record that begins in a hole",
       64 << 20,
       {{kTable + 220, Record("EARLY")}, {later, "\x7F"}},
       note + channelAt(kTable + 220) + tail,
       false},
      // The record's name lies in data and the rest of it in a hole.
      {"a record that ends in a hole",
       64 << 20,
       {{kTable + 220, Record("EARLY")}, {recordBefore(late), std::string(late - recordBefore(late), 'N')}},
       note + channelAt(recordBefore(late)) + tail,
       false},
      {"no name beyond the table", 64 << 20, {{11, Record("FIRST")}, {later, std::string(1, '\0')}}, "", false},
  };
  for (const auto& c : cases) {
    for (const bool tellsHoles : {true, false}) {
      if (c.large && !tellsHoles) continue;
      SCOPED_TRACE(std::string(c.name) + (tellsHoles ? "" : ", on a host that cannot tell holes"));
      WriteSparse(dir.Path() / "F.NME", c.size, c.pieces);
      CountingHost counting(host, tellsHoles);
      const std::vector<std::string_view> arguments = {"list", "F.NME"};
      StringOut out, err;
      nme::Io io{counting, signals, out, err, dir.Path().string()};
      EXPECT_EQ(nme::Main(arguments, io), 0);
      EXPECT_EQ(err.Text(), c.err);
      if (tellsHoles) {
        EXPECT_LE(counting.bytesRead, kTable + 1024 * 1024) << "the holes were read";
      }
    }
  }
}

// diff's status answers for every byte, yet the holes beyond the table that both files have are passed over
// unread, and what lies beyond the table is never held whole: two sparse files of 2 TiB are compared at
// once. A hole in one file reads as the zero bytes that the other may hold written out.
TEST_F(NmeTest, DiffPassesOverTheHolesBeyondTheTable) {
  constexpr std::uint64_t kTable = 6145 * 11;
  constexpr std::uint64_t kHuge = 2ull << 40, kLarge = 64 << 20;
  const auto farIn = [](std::uint64_t size) { return (size / 11 - 2) * 11 + 5; };  // a stray byte, no name
  const std::string beyond = "nme: ONE.NME and TWO.NME also differ where no line shows it: channels beyond 6,144\n";
  const std::string zeros(3 * 4096, '\0');
  const struct {
    const char* name;
    std::uint64_t size1, size2;
    std::vector<Piece> one, two;
    std::string err;  // "" for the same bytes
  } cases[] = {
      {"the same stray byte far out", kHuge, kHuge, {{farIn(kHuge), "X"}}, {{farIn(kHuge), "X"}}, ""},
      {"another stray byte far out", kHuge, kHuge, {{farIn(kHuge), "X"}}, {{farIn(kHuge), "Y"}}, beyond},
      {"a stray byte where the other has a hole", kHuge, kHuge, {{farIn(kHuge), "X"}}, {}, beyond},
      {"a record more", kHuge, kHuge + 11, {}, {}, beyond},
      {"zero bytes written where the other has a hole", kLarge, kLarge, {{kTable + 110, zeros}}, {}, ""},
      {"a byte amid the zero bytes", kLarge, kLarge, {{kTable + 110, zeros + "Z"}}, {}, beyond},
  };
  for (const auto& c : cases) {
    for (const bool tellsHoles : {true, false}) {
      if (c.size1 == kHuge && !tellsHoles) continue;
      SCOPED_TRACE(std::string(c.name) + (tellsHoles ? "" : ", on a host that cannot tell holes"));
      WriteSparse(dir.Path() / "ONE.NME", c.size1, c.one);
      WriteSparse(dir.Path() / "TWO.NME", c.size2, c.two);
      CountingHost counting(host, tellsHoles);
      const std::vector<std::string_view> arguments = {"diff", "ONE.NME", "TWO.NME"};
      StringOut out, err;
      nme::Io io{counting, signals, out, err, dir.Path().string()};
      EXPECT_EQ(nme::Main(arguments, io), c.err.empty() ? 0 : 1) << err.Text();
      EXPECT_EQ(out.Text(), "");
      EXPECT_EQ(err.Text(), c.err);
      if (tellsHoles) {
        EXPECT_LE(counting.bytesRead, 2 * (kTable + 1024 * 1024)) << "the holes were read";
      }
    }
  }
}

// The lines are the channels the editor's marker shows; the status is 0 only for the same bytes, and what
// differs where no line shows it is said in one line.
TEST_F(NmeTest, DiffComparesTheFirstTenCharactersOfEachChannelAsTheEditorsMarkerDoes) {
  const std::string unseen = "channel 1 in bytes that its name does not show";
  const struct {
    std::string one, two;
    bool listed;
    std::string hidden;  // what the note says, both ways round
  } cases[] = {
      {Record("NEWS"), Record("NEWS"), false, ""},
      {std::string("AB\0XYZ\0\0\0\0\0", 11), Record("AB"), false, unseen},  // bytes after the name's end
      {std::string("TENCHARSXY\0", 11), "TENCHARSXYZ", false, unseen},      // the end byte
      {Record("news"), Record("NEWS"), true, ""},                           // upper and lower case differ
      {Record("NEWS"), Record("NEWSX"), true, ""},
      {Record("NEWS"), Record(""), true, ""},
      {Record("NEWS"), "", true, ""},  // beyond the other file's end: unassigned there
      {Record(""), "", false, "unassigned records beyond the other file's end (channel 1)"},
      {Record("") + "AB", Record(""), false, "the piece of fewer than 11 bytes at a file's end"},
  };
  for (const auto& c : cases) {
    Put("ONE.NME", Record("ZERO") + c.one);
    Put("TWO.NME", Record("ZERO") + c.two);
    const NmeRun run = Run({"diff", "ONE.NME", "TWO.NME"});
    const NmeRun reversed = Run({"diff", "TWO.NME", "ONE.NME"});
    EXPECT_EQ(run.status, c.one == c.two ? 0 : 1) << c.one << "|" << c.two;
    EXPECT_EQ(reversed.status, run.status);
    EXPECT_EQ(run.out.empty(), !c.listed);
    const std::string note = " also differ where no line shows it: " + c.hidden + "\n";
    EXPECT_EQ(run.err, c.hidden.empty() ? "" : "nme: ONE.NME and TWO.NME" + note);
    EXPECT_EQ(reversed.err, c.hidden.empty() ? "" : "nme: TWO.NME and ONE.NME" + note);
    EXPECT_EQ(Run({"diff", "-q", "ONE.NME", "TWO.NME"}).err, "");  // the status alone tells
  }
}

TEST_F(NmeTest, DiffSaysInOneLineWhatItCannotShow) {
  std::string one = Record("ZERO") + Record("NEWS");
  one.resize(6145 * 11, '\0');
  std::string two = one;
  two.replace(0, 4, "NULL");  // channel 0
  for (const std::size_t channel : {3u, 5u, 7u, 9u, 11u, 13u, 15u, 17u, 19u, 21u}) two[channel * 11 + 10] = 'X';
  one += Record("BEYOND") + "ABC";
  two += Record("BEYONE") + "ABD";
  Put("ONE.NME", one);
  Put("TWO.NME", two);
  const NmeRun run = Run({"diff", "ONE.NME", "TWO.NME", "--json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "[]\n");
  EXPECT_EQ(run.err,
            "nme: ONE.NME and TWO.NME also differ where no line shows it: channel 0; channels 3, 5, 7, 9, 11, 13, "
            "15, 17 and 2 more in bytes that their names do not show; channels beyond 6,144\n"
            "nme: ONE.NME: holds named channels beyond 6,144 (the last is channel 6145), which the editor cannot "
            "load; they are not shown\n"
            "nme: TWO.NME: holds named channels beyond 6,144 (the last is channel 6145), which the editor cannot "
            "load; they are not shown\n");
}

// The index in the vectors is the channel number. Channel 12 differs in its tenth character, the
// last that counts, and channel 150 lies beyond the 100 records of ONE.NME.
TEST_F(NmeTest, DiffListsTheChannelsThatDifferWithBothNames) {
  std::vector<std::string> one(100), two(200);
  one[3] = "NEWS", two[3] = "News";
  one[7] = "MEDICAL";
  one[12] = "TENCHARSXY", two[12] = "TENCHARSXZ";
  two[150] = "LATE\x81";
  Put("ONE.NME", ChannelFile(100, one));
  Put("TWO.NME", ChannelFile(200, two));
  const NmeRun run = Run({"diff", "ONE.NME", "TWO.NME"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "3\tNEWS\tNews\n7\tMEDICAL\t\n12\tTENCHARSXY\tTENCHARSXZ\n150\t\tLATE\u00FC\n");
  // Quiet mode drops the output but not the answer: the status is still 1.
  const NmeRun quiet = Run({"diff", "-q", "ONE.NME", "TWO.NME"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  const NmeRun json = Run({"diff", "ONE.NME", "TWO.NME", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(
      json.out.find("{\"channel\": 7, \"name1\": \"MEDICAL\", \"name2\": \"\", \"bytes1\": \"4d45444943414c00000000\", "
                    "\"bytes2\": \"0000000000000000000000\"}"),
      std::string::npos);
  // A record that is there but empty gives 22 zeros, as bytes2 of channel 7 does; a channel beyond
  // the file's end gives null. The name is an empty string in both cases, so the bytes alone tell
  // them apart.
  EXPECT_NE(json.out.find("{\"channel\": 150, \"name1\": \"\", \"name2\": \"LATE\u00FC\", \"bytes1\": null, "),
            std::string::npos);
  EXPECT_EQ(Run({"diff", "ONE.NME", "ONE.NME"}).status, 0);
  EXPECT_EQ(Run({"diff", "ONE.NME", "ONE.NME", "--json"}).out, "[]\n");
}

TEST_F(NmeTest, GetGivesOneChannelsName) {
  Put("CHANNELS.NME", kThirtySeven);
  const struct {
    std::string channel;
    int status;
    std::string out;
  } cases[] = {
      {"1", 0, "NEWS\n"},    {"2", 0, "\n"}, {"0", 0, "ZERO\n"},
      {"0001", 0, "NEWS\n"}, {"3", 2, ""},  // beyond the file: the 4 bytes at its end are no record
      {"6145", 2, ""},                      // beyond every channel
      {"-1", 2, ""},         {"x", 2, ""},
  };
  for (const auto& c : cases) {
    const NmeRun run = Run({"get", "CHANNELS.NME", c.channel});
    EXPECT_EQ(run.status, c.status) << c.channel;
    EXPECT_EQ(run.out, c.out) << c.channel;
    EXPECT_EQ(run.err.empty(), c.status == 0) << c.channel;
  }
  EXPECT_EQ(Run({"get", "CHANNELS.NME", "3"}).err, "nme: CHANNELS.NME: has no channel 3: its last is channel 2\n");
  // Several channels: a name a line, in ascending order, once each; all there, or none printed.
  EXPECT_EQ(Run({"get", "CHANNELS.NME", "0-2"}).out, "ZERO\nNEWS\n\n");
  EXPECT_EQ(Run({"get", "CHANNELS.NME", "2,1,1-1"}).out, "NEWS\n\n");
  // Ranges that overlap, and the whole table named over and over, are the channels they cover.
  EXPECT_EQ(Run({"get", "CHANNELS.NME", "2,0-1,1-2,1-2,1"}).out, "ZERO\nNEWS\n\n");
  std::string wholeTable;
  for (int k = 0; k < 18'000; ++k) wholeTable += k == 0 ? "1-6144" : ",1-6144";
  std::vector<std::string> names(6145, "N");
  Put("FULL.NME", ChannelFile(6145, names));
  const NmeRun whole = Run({"get", "FULL.NME", wholeTable + ",6144-6144,1"});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.out.size(), 6144u * 2) << "not each channel once";
  const NmeRun beyond = Run({"get", "CHANNELS.NME", "1-3"});
  EXPECT_EQ(beyond.status, 2);
  EXPECT_EQ(beyond.out, "");
  EXPECT_EQ(beyond.err, "nme: CHANNELS.NME: has no channel 3: its last is channel 2\n");
}

TEST_F(NmeTest, FindLooksForTextInAnyCase) {
  Put("CHANNELS.NME", ChannelFile(6, {"NEWS", "NEWS", "MyNews", "Z\x9Arich", "z\x81rich", "NEWSX"}));
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
  } cases[] = {
      {{"find", "CHANNELS.NME", "news"}, 0, "1\tNEWS\n2\tMyNews\n5\tNEWSX\n"},
      {{"find", "CHANNELS.NME", "Z\u00FCRICH"}, 0, "3\tZ\u00DCrich\n4\tz\u00FCrich\n"},
      {{"find", "CHANNELS.NME", "Zu\u0308RICH"}, 0, "3\tZ\u00DCrich\n4\tz\u00FCrich\n"},  // decomposed
      {{"find", "--exact", "CHANNELS.NME", "NEWS"}, 0, "1\tNEWS\n"},
      {{"find", "--exact", "CHANNELS.NME", "news"}, 1, ""},
      {{"find", "CHANNELS.NME", "SPORT"}, 1, ""},
      {{"find", "CHANNELS.NME", "SPORT", "--json"}, 1, "[]\n"},
      {{"find", "CHANNELS.NME", "\u20AC"}, 2, ""},
      {{"find", "CHANNELS.NME", ""}, 2, ""},
  };
  for (const auto& c : cases) {
    const NmeRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments.back();
    EXPECT_EQ(run.out, c.out) << c.arguments.back();
  }
}

TEST_F(NmeTest, StandardInputIsReadAsItComesAndNeverSeeked) {
  // Through a real pipe, in pieces that cut records: a seek or a positioned read would fail on it.
  std::string big = Record("") + Record("FIRST");
  big.resize(6144 * 11, '\0');
  big += Record("LAST") + Record("") + Record("BEYOND") + "ABCD";
  const std::string noted =
      ": holds named channels beyond 6,144 (the last is channel 6146), which the editor cannot "
      "load; they are not shown\n";
  const std::string bigNote = "nme: BIG.NME" + noted, inputNote = "nme: standard input" + noted;
  const struct {
    std::vector<std::string> arguments;
    std::string bytes;
    std::size_t piece;
    int status;
    std::string out, err;
  } cases[] = {
      {{"list", "-"}, kThirtySeven, 5, 0, "1\tNEWS\n", ""},
      {{"list", "--all", "--", "-"}, kThirtySeven, 11, 0, "0\tZERO\n1\tNEWS\n2\t\n", ""},
      {{"list", "-"},
       big,
       4093,
       0,
       "1\tFIRST\n6144\tLAST\n",
       "nme: standard input: holds named channels beyond 6,144 (the last is channel 6146), which the editor "
       "cannot load; they are not shown\n"},
      {{"get", "-", "6144"}, big, 1, 0, "LAST\n", ""},
      {{"diff", "ONE.NME", "-"}, Record("ZERO") + Record("News") + Record("") + "ABCD", 3, 1, "1\tNEWS\tNews\n", ""},
      {{"find", "-", "new"}, kThirtySeven, 64 * 1024, 0, "1\tNEWS\n", ""},
      {{"copy", "-", "TWO.NME", "1", "--dry-run"}, Record("") + Record("JAZZ"), 2, 0, "1\tNEWS\tJAZZ\n", ""},
      {{"list", "-"}, "", 1, 0, "", ""},
      // What lies beyond the table of a stream is kept, to be compared with the file's.
      {{"diff", "BIG.NME", "-"}, big, 4093, 0, "", bigNote + inputNote},
      {{"diff", "-", "BIG.NME"},
       big.substr(0, big.size() - 1) + "E",
       4093,
       1,
       "",
       "nme: standard input and BIG.NME also differ where no line shows it: channels beyond 6,144\n" + inputNote +
           bigNote},
  };
  Put("BIG.NME", big);
  for (const auto& c : cases) {
    Put("ONE.NME", kThirtySeven);
    Put("TWO.NME", kThirtySeven);
    PipeFeed feed(c.bytes, c.piece);
    input = feed.Fd();
    const NmeRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments[0];
    EXPECT_EQ(run.out, c.out) << c.arguments[0];
    EXPECT_EQ(run.err, c.err) << c.arguments[0];
  }
}

// /dev/fd/N opens the descriptor N of this very process, so the name leads to a pipe though it is
// given like any file name.
TEST_F(NmeTest, APipeUnderANameIsReadAsStandardInputIs) {
  PipeFeed feed(kThirtySeven, 7);
  const std::string name = "/dev/fd/" + std::to_string(feed.Fd());
  const NmeRun run = Run({"list", name});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1\tNEWS\n");
  // but never written
  PipeFeed other(kThirtySeven, 7);
  // A fresh feed is used because the run above has drained the first. Being refused as not a
  // regular file, the pipe is not taken for a channel file that could be changed in place.
  EXPECT_EQ(Run({"clear", "/dev/fd/" + std::to_string(other.Fd()), "1"}).err,
            "nme: /dev/fd/" + std::to_string(other.Fd()) + ": is not a regular file\n");
}

// The one file there is Hub/Channels.nme. Directory and file name both match in any case, a
// backslash separates like a slash, and the drive C: is dropped, with the rest taken from the
// run's current directory.
TEST_F(NmeTest, FileNamesAreResolvedAsTheEditorResolvesThem) {
  std::filesystem::create_directories(dir.Path() / "Hub");
  Put("Hub/Channels.nme", ChannelFile(2, {"", "HUB"}));
  EXPECT_EQ(Run({"list", "hub/CHANNELS.NME"}).out, "1\tHUB\n");
  EXPECT_EQ(Run({"list", "HUB\\channels.NME"}).out, "1\tHUB\n");
  EXPECT_EQ(Run({"list", "C:hub/channels.nme"}).out, "1\tHUB\n");
}

// When both files of diff are bad, the first one's message is the only one. An escape byte in a
// name is shown as \e, so that a message cannot send control codes to the terminal.
TEST_F(NmeTest, AFileThatCannotBeReadIsTroubleInPlainWords) {
  std::filesystem::create_directories(dir.Path() / "DIR");
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"list", "MISSING.NME"}, "nme: MISSING.NME: does not exist\n"},
      {{"list", "NOWHERE/X.NME"}, "nme: NOWHERE/X.NME: cannot be found: a directory on its way does not exist\n"},
      {{"list", "DIR"}, "nme: DIR: is a directory, not a channel file\n"},
      {{"diff", "DIR", "MISSING.NME"}, "nme: DIR: is a directory, not a channel file\n"},
      {{"find", "MI\x1bSSING", "X"}, "nme: MI\\eSSING: does not exist\n"},
  };
  for (const auto& c : cases) {
    const NmeRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  Put("CHANNELS.NME", kThirtySeven);
  // The number is that of the call counted from the start of the test. It can be 1 because none of
  // the runs above gets as far as a read; a case in the table that reads a file would use up the
  // fault.
  host.Fail(HostCall::Read, 1, EIO);
  const NmeRun run = Run({"list", "CHANNELS.NME"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "nme: CHANNELS.NME: cannot be read: the disk reported a fault\n");
}

}  // namespace
}  // namespace tolvex::testing
