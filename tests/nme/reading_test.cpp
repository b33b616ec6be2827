// nme list, diff, get and find on small files: what they print, and their exit statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nme_fixture.h"
#include "support/pipe_feed.h"

namespace tolvex::testing {
namespace {

using Names = std::vector<std::string>;

// Three records and four bytes that are no record.
const std::string kThirtySeven = Record("ZERO") + Record("NEWS") + Record("") + "ABCD";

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

TEST_F(NmeTest, ListAllShowsEveryChannelFromZeroToTheLastRecord) {
  Put("CHANNELS.NME", kThirtySeven);
  EXPECT_EQ(Run({"list", "--all", "CHANNELS.NME"}).out, "0\tZERO\n1\tNEWS\n2\t\n");
  Put("EMPTY.NME", "");
  EXPECT_EQ(Run({"list", "EMPTY.NME", "--all"}).out, "");
}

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

TEST_F(NmeTest, ReadingReadsAFullFileWithOneRead) {
  std::string full;
  for (int channel = 0; channel <= 6144; ++channel) full += Record(channel % 3 ? "NAME" + std::to_string(channel) : "");
  Put("ONE.NME", full);
  Put("TWO.NME", full);
  EXPECT_EQ(Run({"list", "ONE.NME"}).status, 0);
  EXPECT_EQ(host.Calls(HostCall::Read), 1);
  EXPECT_EQ(Run({"diff", "ONE.NME", "TWO.NME"}).status, 0);
  EXPECT_EQ(host.Calls(HostCall::Read), 3);
}

TEST_F(NmeTest, NamesBeyondTheEditorsLastChannelAreNotShownButNoted) {
  std::string bytes = Record("") + Record("FIRST");
  bytes.resize(6144 * 11, '\0');
  bytes += Record("LAST") + Record("") + Record("BEYOND") + Record("");
  Put("BIG.NME", bytes);
  const NmeRun run = Run({"list", "BIG.NME"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "1\tFIRST\n6144\tLAST\n");
  EXPECT_EQ(run.err,
            "nme: BIG.NME: holds named channels beyond 6,144 (the last is channel 6146), which the editor "
            "cannot load; they are not shown\n");
  EXPECT_EQ(Run({"get", "BIG.NME", "6144"}).out, "LAST\n");
  // Unnamed records beyond it are no news.
  bytes.resize(6147 * 11);
  bytes += Record("");
  Put("BIG.NME", bytes.substr(0, 6145 * 11) + std::string(3 * 11, '\0'));
  EXPECT_EQ(Run({"list", "BIG.NME"}).err, "");
}

TEST_F(NmeTest, DiffComparesTheFirstTenCharactersOfEachChannelAsTheEditorsMarkerDoes) {
  const struct {
    std::string one, two;
    bool differ;
  } cases[] = {
      {Record("NEWS"), Record("NEWS"), false},
      {std::string("AB\0XYZ\0\0\0\0\0", 11), Record("AB"), false},  // bytes after the name's end take no part
      {std::string("TENCHARSXY\0", 11), "TENCHARSXYZ", false},      // nor the end byte
      {Record("news"), Record("NEWS"), true},                       // upper and lower case differ
      {Record("NEWS"), Record("NEWSX"), true},
      {Record("NEWS"), Record(""), true},
      {Record("NEWS"), "", true},  // beyond the other file's end: unassigned there
      {Record(""), "", false},
  };
  for (const auto& c : cases) {
    Put("ONE.NME", Record("ZERO") + c.one);
    Put("TWO.NME", Record("OTHERZERO") + c.two);  // channel 0 takes no part
    const NmeRun run = Run({"diff", "ONE.NME", "TWO.NME"});
    const NmeRun reversed = Run({"diff", "TWO.NME", "ONE.NME"});
    EXPECT_EQ(run.status, c.differ ? 1 : 0) << c.one << "|" << c.two;
    EXPECT_EQ(reversed.status, run.status);
    EXPECT_EQ(run.out.empty(), !c.differ);
  }
}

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
  const NmeRun quiet = Run({"diff", "-q", "ONE.NME", "TWO.NME"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  const NmeRun json = Run({"diff", "ONE.NME", "TWO.NME", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(
      json.out.find("{\"channel\": 7, \"name1\": \"MEDICAL\", \"name2\": \"\", \"bytes1\": \"4d45444943414c00000000\", "
                    "\"bytes2\": \"0000000000000000000000\"}"),
      std::string::npos);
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
      {{"diff", "ONE.NME", "-"}, Record("ZERO") + Record("News"), 3, 1, "1\tNEWS\tNews\n", ""},
      {{"find", "-", "new"}, kThirtySeven, 64 * 1024, 0, "1\tNEWS\n", ""},
      {{"copy", "-", "TWO.NME", "1", "--dry-run"}, Record("") + Record("JAZZ"), 2, 0, "1\tNEWS\tJAZZ\n", ""},
      {{"list", "-"}, "", 1, 0, "", ""},
  };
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

TEST_F(NmeTest, APipeUnderANameIsReadAsStandardInputIs) {
  PipeFeed feed(kThirtySeven, 7);
  const std::string name = "/dev/fd/" + std::to_string(feed.Fd());
  const NmeRun run = Run({"list", name});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1\tNEWS\n");
  // but never written
  PipeFeed other(kThirtySeven, 7);
  EXPECT_EQ(Run({"clear", "/dev/fd/" + std::to_string(other.Fd()), "1"}).err,
            "nme: /dev/fd/" + std::to_string(other.Fd()) + ": is not a regular file\n");
}

TEST_F(NmeTest, FileNamesAreResolvedAsTheEditorResolvesThem) {
  std::filesystem::create_directories(dir.Path() / "Hub");
  Put("Hub/Channels.nme", ChannelFile(2, {"", "HUB"}));
  EXPECT_EQ(Run({"list", "hub/CHANNELS.NME"}).out, "1\tHUB\n");
  EXPECT_EQ(Run({"list", "HUB\\channels.NME"}).out, "1\tHUB\n");
  EXPECT_EQ(Run({"list", "C:hub/channels.nme"}).out, "1\tHUB\n");
}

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
  host.Fail(HostCall::Read, 1, EIO);
  const NmeRun run = Run({"list", "CHANNELS.NME"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "nme: CHANNELS.NME: cannot be read: the disk reported a fault\n");
}

}  // namespace
}  // namespace tolvex::testing
