// nme apply: the lines of a list in list's form make the file hold them, writing only the names that
// change; a list with a bad line writes nothing and names the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nme_fixture.h"
#include "support/pipe_feed.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

// Names of every kind a file may hold: glyphs of control codes, a blank (which no new name may have), bytes
// after the name's zero, ten bytes without a zero, a name in channel 0 and one beyond 6144.
std::string OddFile() {
  std::string bytes = Record("ZERO") + Record("A\x01\x0d\x1b\x7f\xff") + Record("MY NEWS") +
                      std::string("AB\0JUNK\0\0\0\0", 11) + "TENCHARSXYZ" + Record("\\\"") + Record("") +
                      Record("\xC9\xCD\xBB");
  bytes.resize(6144 * 11, '\0');
  return bytes + Record("LAST") + Record("BEYOND") + "ABC";
}

TEST_F(NmeTest, WhatListShowsAppliesAsNoChange) {
  const std::string odd = OddFile();
  for (const std::vector<std::string>& listing :
       {std::vector<std::string>{"list", "ODD.NME"}, {"list", "--all", "ODD.NME"}}) {
    Put("ODD.NME", odd);
    const NmeRun listed = Run(listing);
    ASSERT_EQ(listed.status, 0);
    PipeFeed feed(listed.out, 1000);
    input = feed.Fd();
    const NmeRun applied = Run({"apply", "ODD.NME"});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out, "");
    EXPECT_EQ(Bytes("ODD.NME"), odd);
    // From a file as well.
    Put("LIST.TXT", listed.out);
    EXPECT_EQ(Run({"apply", "ODD.NME", "LIST.TXT"}).status, 0);
    EXPECT_EQ(Bytes("ODD.NME"), odd);
  }
  EXPECT_EQ(host.Calls(HostCall::Write), 0);
}

TEST_F(NmeTest, EveryGlyphListedAppliesBackAsItsByte) {
  std::vector<std::string> names(1);
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == ' ') continue;
    if (names.back().size() == 10) names.emplace_back();
    names.back() += static_cast<char>(byte);
  }
  names.insert(names.begin(), "");
  Put("ALL.NME", ChannelFile(names.size(), names));
  Put("LIST.TXT", Run({"list", "ALL.NME"}).out);
  Put("NEW.NME", ChannelFile(names.size()));
  EXPECT_EQ(Run({"apply", "NEW.NME", "LIST.TXT"}).status, 0);
  EXPECT_EQ(Bytes("NEW.NME"), Bytes("ALL.NME"));
}

TEST_F(NmeTest, ApplyWritesTheNamesThatChangeAndLeavesTheRest) {
  const std::string before = ChannelFile(6, {"ZERO", "GENERAL", "NEWS", "MUSIC", "", "LATE"});
  Put("CHANNELS.NME", before);
  const std::string list =
      "1\tGENERAL\n"      // as it is
      "3\tJAZZ\r\n"       // renamed, from an editor that ends lines in CR LF
      "\n"                // passed over
      "2\t\n"             // cleared
      "4\t\n"             // unassigned already
      "9\tNINE\n"         // beyond the end: the file grows
      "7\t\u263A\u2665";  // glyphs, on a last line without its end
  Put("LIST.TXT", list);
  const NmeRun dry = Run({"apply", "--dry-run", "CHANNELS.NME", "LIST.TXT"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out, "2\tNEWS\t\n3\tMUSIC\tJAZZ\n7\t\t\u263A\u2665\n9\t\tNINE\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), before);

  const NmeRun run = Run({"apply", "--backup", "CHANNELS.NME", "LIST.TXT"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(Bytes("CHANNELS.NME"),
            ChannelFile(10, {"ZERO", "GENERAL", "", "JAZZ", "", "LATE", "", "\x01\x03", "", "NINE"}));
  EXPECT_EQ(host.Calls(HostCall::Write) - 1, 4);  // the backup's one write, then a write a changed record
  EXPECT_EQ(Bytes("CHANNELS.NME.BAK"), before);
}

// A file that ends in a piece of fewer than 11 bytes: a record written beyond it makes the piece the start
// of a record. After an apply that succeeds the file holds what the list says, and the same apply again
// writes nothing.
TEST_F(NmeTest, ApplyBeyondAShortLastPieceLeavesWhatTheListSays) {
  const std::string records = ChannelFile(3, {"ZERO", "ONE", "TWO"});
  const std::string nine = std::string(5 * 11, '\0') + Record("NEWS");  // channels 4 to 9 after channel 3
  const std::string note = "nme: PIECE.NME: the 3 bytes after its last record become part of channel 3\n";
  const struct {
    std::string piece;
    std::string list;
    std::string after;
    std::string err;
  } cases[] = {
      // Listed as unassigned: the channel is written as such.
      {"xyz", "9\tNEWS\n3\t\n", records + Record("") + nine, ""},
      {"xyz", "3\tTHREE\n9\tNEWS\n", records + Record("THREE") + nine, ""},
      // Not listed: the piece is what the channel holds, and the note says so.
      {"xyz", "9\tNEWS\n", records + "xyz" + std::string(8, '\0') + nine, note},
      // A piece that reads as unassigned already needs no record.
      {std::string("\0yz", 3), "3\t\n9\tNEWS\n", records + std::string("\0yz", 3) + std::string(8, '\0') + nine, note},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    Put("PIECE.NME", records + c.piece);
    Put("LIST.TXT", c.list);
    const NmeRun run = Run({"apply", "PIECE.NME", "LIST.TXT"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Bytes("PIECE.NME"), c.after);
    const int writes = host.Calls(HostCall::Write);
    const NmeRun again = Run({"apply", "PIECE.NME", "LIST.TXT"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(host.Calls(HostCall::Write), writes) << "the same apply again wrote";
    EXPECT_EQ(Bytes("PIECE.NME"), c.after);
  }
  // Channel 0 is never written, so a list that asks it to stay unassigned cannot name a channel beyond the
  // piece that would make channel 0's name.
  Put("PIECE.NME", "xyz");
  Put("LIST.TXT", "0\t\n9\tNEWS\n");
  const NmeRun run = Run({"apply", "PIECE.NME", "LIST.TXT"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "nme: LIST.TXT: line 1: channel 0 is out of range: channels are 1 to 6,144 (it is never written); nothing "
            "was written\n");
  EXPECT_EQ(Bytes("PIECE.NME"), "xyz");
}

// A name in decomposed form (the letter, then its combining mark) applies as the composed letter, so that
// the list nme prints afterwards applies as no change.
TEST_F(NmeTest, ADecomposedNameAppliesAsItsComposedLetters) {
  Put("CHANNELS.NME", ChannelFile(5, {"", "GENERAL", "", "", "NEWS"}));
  Put("LIST.TXT", "2\tCafe\u0301\n3\tE\u0301TE\u0301\n");
  const NmeRun run = Run({"apply", "CHANNELS.NME", "LIST.TXT"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Bytes("CHANNELS.NME"), ChannelFile(5, {"", "GENERAL", "Caf\x82", "\x90T\x90", "NEWS"}));
  const NmeRun listed = Run({"list", "CHANNELS.NME"});
  EXPECT_EQ(listed.out, "1\tGENERAL\n2\tCaf\u00E9\n3\t\u00C9T\u00C9\n4\tNEWS\n");
  const int writes = host.Calls(HostCall::Write);
  Put("LIST.TXT", listed.out);
  EXPECT_EQ(Run({"apply", "CHANNELS.NME", "LIST.TXT"}).status, 0);
  EXPECT_EQ(host.Calls(HostCall::Write), writes);
}

TEST_F(NmeTest, ABadLineWritesNothingAndIsNamedByItsNumber) {
  const struct {
    std::string list;
    std::string err;
  } cases[] = {
      {"1\tGENERAL\nx\tNEWS\n", "line 2: \"x\" is not a channel number: channels are 1 to 6,144"},
      {"7000\tA\n", "line 1: channel 7000 is out of range: channels are 1 to 6,144"},
      {"-3\tA\n", "line 1: channel -3 is out of range: channels are 1 to 6,144"},
      {"\n\n12 NEWS\n",
       "line 3: \"12 NEWS\" has no tab after its channel (lines are N, a tab and the name, as nme list prints them)"},
      {"3\tJAZZ\n12\tNE WS\n", "line 2: channel 12: the name \"NE WS\" has a blank; channel names have none"},
      {"12\tELEVENCHARS\n", "line 1: channel 12: the name \"ELEVENCHARS\" is longer than 10 characters"},
      {"12\t\u20ACURO\n",
       "line 1: channel 12: the character \"\u20AC\" (U+20AC) of the name \"\u20ACURO\" is not in code page 437"},
      {"12\tA\tB\n",
       "line 1: \"12\\x09A\\x09B\" has a second tab (lines are N, a tab and the name, as nme list prints them)"},
      {"3\tNEWS\tNews\n",  // what diff prints
       "line 1: \"3\\x09NEWS\\x09News\" has a second tab (lines are N, a tab and the name, as nme list prints them)"},
      {"12\t\xff\n", "line 1: channel 12: the name \"\\xff\" is not UTF-8"},
      {"3\tJAZZ\n5\tX\n003\tROCK\n", "line 3: channel 3 is on line 1 already"},
      {"0\tOTHER\n", "line 1: channel 0 is out of range: channels are 1 to 6,144 (it is never written)"},
  };
  const std::string before = ChannelFile(6, {"ZERO", "GENERAL", "NEWS", "MUSIC"});
  for (const auto& c : cases) {
    SCOPED_TRACE("the list " + ::testing::PrintToString(c.list));
    Put("CHANNELS.NME", before);
    Put("LIST.TXT", c.list);
    const NmeRun run = Run({"apply", "CHANNELS.NME", "LIST.TXT"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "nme: LIST.TXT: " + c.err + "; nothing was written\n");
    EXPECT_EQ(Bytes("CHANNELS.NME"), before);
  }
  EXPECT_EQ(host.Calls(HostCall::Write), 0);
  // Channel 0 as the file has it is no change, and so no fault.
  Put("LIST.TXT", "0\tZERO\n");
  EXPECT_EQ(Run({"apply", "CHANNELS.NME", "LIST.TXT"}).status, 0);
}

TEST_F(NmeTest, AListThatCannotBeReadIsTroubleInPlainWords) {
  Put("CHANNELS.NME", ChannelFile(3, {"", "A"}));
  fs::create_directories(dir.Path() / "DIR");
  Put("HUGE.TXT", std::string(2 * 1024 * 1024, '\n'));
  const struct {
    std::string list;
    std::string err;
  } cases[] = {
      {"MISSING.TXT", "MISSING.TXT: does not exist"},
      {"DIR", "DIR: is a directory, not a list of channels"},
      {"HUGE.TXT", "HUGE.TXT: is longer than any list of channels (over 1 MiB)"},
  };
  for (const auto& c : cases) {
    const NmeRun run = Run({"apply", "CHANNELS.NME", c.list});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "nme: " + c.err + "\n");
  }
  // The list names the shell's file as it is; a list from standard input is named so.
  PipeFeed feed("1\tNE WS\n", 3);
  input = feed.Fd();
  EXPECT_EQ(Run({"apply", "CHANNELS.NME", "-"}).err,
            "nme: standard input: line 1: channel 1: the name \"NE WS\" has a blank; channel names have none; "
            "nothing was written\n");
}

// With --base, only what the list changed since its base is written: a stale line never undoes what another
// program changed meanwhile, and a channel that both changed differently writes nothing at all.
TEST_F(NmeTest, ApplyWithABaseWritesOnlyWhatTheListChanged) {
  const std::string base = "1\tGENERAL\n3\tNEWS\n12\tMUSIC\n";
  // Since the base was listed, another program renamed channel 1 and named channel 20.
  const std::string now = ChannelFile(
      21, {"ZERO", "OTHER", "", "NEWS", "", "", "", "", "", "", "", "", "MUSIC", "", "", "", "", "", "", "", "TWENTY"});
  const auto with = [&](std::initializer_list<std::pair<int, const char*>> records) {
    std::string bytes = now;
    for (const auto& [channel, name] : records) {
      if (bytes.size() < static_cast<std::size_t>(channel + 1) * 11)
        bytes.resize(static_cast<std::size_t>(channel + 1) * 11, '\0');
      bytes.replace(static_cast<std::size_t>(channel) * 11, 11, Record(name));
    }
    return bytes;
  };
  const struct {
    const char* what;
    std::string list;
    int status;
    std::string err;
    std::string after;
  } cases[] = {
      {"the list as its base: no change", base, 0, "", now},
      {"a channel renamed", "1\tGENERAL\n3\tJAZZ\n12\tMUSIC\n", 0, "", with({{3, "JAZZ"}})},
      {"a line taken out clears its channel", "1\tGENERAL\n3\tNEWS\n", 0, "", with({{12, ""}})},
      {"a channel added", base + "30\tADDED\n", 0, "", with({{30, "ADDED"}})},
      {"the other program's change made in the list too", "1\tOTHER\n3\tJAZZ\n12\tMUSIC\n", 0, "", with({{3, "JAZZ"}})},
      {"a channel both changed differently", "1\tBLUES\n3\tJAZZ\n12\tMUSIC\n", 1,
       "nme: LIST.TXT: line 1: channel 1: CHANNELS.NME changed it too: \"OTHER\" there, \"BLUES\" in the list, "
       "\"GENERAL\" in the base\nnme: CHANNELS.NME: 1 channel changed differently in it and in LIST.TXT since "
       "BASE.TXT; nothing was written\n",
       now},
      {"a line taken out that the other program changed", "3\tJAZZ\n12\tMUSIC\n", 1,
       "nme: LIST.TXT: channel 1, which the list leaves out: CHANNELS.NME changed it too: \"OTHER\" there, "
       "unassigned in the list, \"GENERAL\" in the base\nnme: CHANNELS.NME: 1 channel changed differently in it "
       "and in LIST.TXT since BASE.TXT; nothing was written\n",
       now},
      {"a new name that the rules refuse", base + "5\tNE WS\n", 2,
       "nme: LIST.TXT: line 4: channel 5: the name \"NE WS\" has a blank; channel names have none; nothing was "
       "written\n",
       now},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("CHANNELS.NME", now);
    Put("BASE.TXT", base);
    Put("LIST.TXT", c.list);
    const NmeRun run = Run({"apply", "--base", "BASE.TXT", "CHANNELS.NME", "LIST.TXT"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Bytes("CHANNELS.NME"), c.after);
  }

  // Without a base the list is what the file is to hold, stale lines and all: apply as ever.
  Put("CHANNELS.NME", now);
  Put("LIST.TXT", base);
  EXPECT_EQ(Run({"apply", "CHANNELS.NME", "LIST.TXT"}).status, 0);
  EXPECT_EQ(Bytes("CHANNELS.NME"), with({{1, "GENERAL"}}));
}

TEST_F(NmeTest, ApplysBaseIsReadByTheListsRules) {
  Put("CHANNELS.NME", ChannelFile(4, {"", "GENERAL"}));
  Put("LIST.TXT", "1\tJAZZ\n");
  Put("BASE.TXT", "1\tGENERAL\nx\tBAD\n");
  const NmeRun bad = Run({"apply", "--base=BASE.TXT", "CHANNELS.NME", "LIST.TXT"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "nme: BASE.TXT: line 2: \"x\" is not a channel number: channels are 1 to 6,144; nothing was written\n");
  EXPECT_EQ(Run({"apply", "--base", "MISSING.TXT", "CHANNELS.NME", "LIST.TXT"}).err,
            "nme: MISSING.TXT: does not exist\n");
  EXPECT_EQ(Run({"apply", "--base", "-", "CHANNELS.NME"}).err,
            "nme: apply: \"-\" stands for standard input, which can be read once only: name LIST or BASELIST\n");
  EXPECT_EQ(Run({"apply", "CHANNELS.NME", "LIST.TXT", "--base"}).err,
            "nme: \"--base\" takes a value: --base=BASELIST (see nme --help)\n");
  // The base from standard input, the list from a file; a dry run shows the record it would write.
  PipeFeed feed("1\tGENERAL\n", 4);
  input = feed.Fd();
  const NmeRun dry = Run({"apply", "-n", "--base", "-", "CHANNELS.NME", "LIST.TXT"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "1\tGENERAL\tJAZZ\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), ChannelFile(4, {"", "GENERAL"}));
}

}  // namespace
}  // namespace tolvex::testing
