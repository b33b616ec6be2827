// nme's command line: the usage, the version, and every kind of misuse told in one line with status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nme/usage.h"
#include "nme_fixture.h"

namespace tolvex::testing {
namespace {

// The expected text is taken from nme::UsageText() itself, so a change of the usage's wording
// passes here; what is pinned is the status and the stream it goes to. Asked for, the usage ends
// with 0; given in answer to a bare call, with 2.
TEST_F(NmeTest, UsageAndVersion) {
  const std::string usage(nme::UsageText());
  NmeRun run = Run({});
  EXPECT_EQ(run.status, 2);  // no arguments is misuse, answered with the usage
  // Even as the answer to misuse the usage goes to standard output and standard error stays empty,
  // unlike the misuses of the next test.
  EXPECT_EQ(run.out, usage);
  EXPECT_EQ(run.err, "");
  // Help wins over whatever else is wrong with the line: list lacks its file, set lacks two
  // operands and is followed by an unknown option, and diff has no files at all. In "-qh" the h
  // counts although it is the second letter of a bundle.
  for (const std::vector<std::string>& help : {std::vector<std::string>{"-h"},
                                               {"--help"},
                                               {"list", "--help"},
                                               {"set", "X", "--help", "--bogus"},
                                               {"diff", "-qh"}}) {
    run = Run(help);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, usage);
  }
  run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  // The version is spelled out here, not read from the program, so a new version number has to be
  // entered in this line too.
  EXPECT_EQ(run.out, "nme 1.0.0\n");
}

// The test itself puts no file X or Y. Rows that complain of a channel rather than of a missing
// file therefore show that the arguments are judged first; only the row with "--" gets as far as
// looking for its file.
TEST_F(NmeTest, MisuseIsOneLineAndStatusTwo) {
  const struct {
    std::vector<std::string> arguments;
    // The message without the "nme: " before it and the line end after it, which the loop adds.
    // Arguments are quoted in it as escapes: the bytes 0x1b and 0x07 of the "fr" row must come
    // back as the visible texts \e and \x07.
    std::string err;
  } cases[] = {
      {{"--all"}, "no command given (see nme --help)"},
      {{"frob", "X"}, "\"frob\" is not a command of nme (see nme --help)"},
      {{"list", "--bogus", "X"}, "\"--bogus\" is not an option of nme (see nme --help)"},
      {{"list", "-5"}, "\"-5\" is not an option of nme (see nme --help)"},
      {{"list", "X", "--exact"}, "list takes no --exact (see nme --help)"},
      {{"get", "X", "1", "--json"}, "get takes no --json (see nme --help)"},
      {{"diff", "X", "--backup=force", "Y"}, "diff takes no --backup=force (see nme --help)"},
      {{"list"}, "list takes FILE (see nme --help)"},
      {{"list", "X", "Y"}, "list takes FILE (see nme --help)"},
      {{"diff", "X"}, "diff takes FILE1 FILE2 (see nme --help)"},
      {{"set", "X", "1"}, "set takes FILE N NAME (see nme --help)"},
      {{"copy", "X"}, "copy takes FROM TO [N...] (see nme --help)"},
      {{"diff", "X", "Y", "-q", "--json"}, "diff takes either --json or -q, not both"},
      {{"copy", "X", "Y"}, "copy takes the channels to copy, or --differing (see nme --help)"},
      {{"copy", "X", "Y", "1", "--differing"}, "copy takes either channels or --differing, not both"},
      {{"list", ""}, "list: an empty file name (see nme --help)"},
      {{"list", "--", "--all"}, "--all: does not exist"},  // after --, an operand
      {{"fr\x1b]0;x\x07"}, "\"fr\\e]0;x\\x07\" is not a command of nme (see nme --help)"},
      // The wait for another program's lock: seconds, for the commands that write.
      {{"set", "X", "1", "A", "--wait"}, "\"--wait\" takes a value: --wait=SECONDS (see nme --help)"},
      {{"set", "X", "1", "A", "--wait="}, "\"--wait\" takes a value: --wait=SECONDS (see nme --help)"},
      {{"apply", "X", "--base=", "Y"}, "\"--base\" takes a value: --base=BASELIST (see nme --help)"},
      {{"apply", "X", "Y", "--base", ""}, "\"--base\" takes a value: --base=BASELIST (see nme --help)"},
      {{"set", "X", "1", "A", "--wait=5s"},
       "--wait: \"5s\" is not a number of seconds from 0 to 86400, such as 10 or 0.5"},
      {{"clear", "X", "1", "--wait=-1"},
       "--wait: \"-1\" is not a number of seconds from 0 to 86400, such as 10 or 0.5"},
      {{"apply", "X", "--wait=86401"},
       "--wait: \"86401\" is not a number of seconds from 0 to 86400, such as 10 or 0.5"},
      {{"list", "X", "--wait=1"}, "list takes no --wait (see nme --help)"},
      {{"diff", "X", "Y", "--wait"}, "diff takes no --wait (see nme --help)"},
      // Short options bundled are each an option of their own.
      {{"diff", "X", "Y", "-qn"}, "diff takes no -n (see nme --help)"},
      {{"diff", "X", "Y", "-qz"}, "\"-z\" (in \"-qz\") is not an option of nme (see nme --help)"},
      // A minus sign and digits: a channel below the range where channels are taken, no option.
      {{"get", "X", "-1"}, "X: channel -1 is out of range: channels are 0 to 6,144"},
      {{"copy", "X", "Y", "-12"}, "Y: channel -12 is out of range: channels are 1 to 6,144"},
      {{"-1", "get"}, "\"-1\" is not an option of nme (see nme --help)"},
      // Ranges and lists of channels.
      {{"clear", "X", "1-7000"}, "X: channel 7000 is out of range: channels are 1 to 6,144"},
      {{"clear", "X", "0-3"}, "X: channel 0 is out of range: channels are 1 to 6,144"},
      {{"clear", "X", "5-3"}, "X: the range \"5-3\" runs backwards: its first channel comes first"},
      {{"clear", "X", "12-"}, "X: \"12-\" is not a channel number: channels are 1 to 6,144"},
      {{"clear", "X", "1-2-3"}, "X: \"1-2-3\" is not a channel number: channels are 1 to 6,144"},
      {{"clear", "X", "3,,5"}, "X: \"\" is not a channel number: channels are 1 to 6,144"},
      {{"clear", "X", "3,"}, "X: \"\" is not a channel number: channels are 1 to 6,144"},
      // The range as the command takes it: get reads channel 0, the writers never write it.
      {{"get", "X", "7,x"}, "X: \"x\" is not a channel number: channels are 0 to 6,144"},
      {{"get", "X", "6145"}, "X: channel 6145 is out of range: channels are 0 to 6,144"},
      {{"clear", "X", "6145"}, "X: channel 6145 is out of range: channels are 1 to 6,144"},
      {{"set", "X", "1-3", "A"}, "X: set takes one channel N, not \"1-3\""},
      {{"set", "X", "2,4", "A"}, "X: set takes one channel N, not \"2,4\""},
      {{"set", "X", "4,4", "A"}, "X: set takes one channel N, not \"4,4\""},
      // Standard input is read, once, and never written.
      {{"set", "-", "1", "A"}, "set: \"-\" stands for standard input, which cannot be written; name the file to write"},
      {{"copy", "X", "-", "1"},
       "copy: \"-\" stands for standard input, which cannot be written; name the file to write"},
      {{"diff", "-", "-"}, "diff: \"-\" stands for standard input, which can be read once only"},
  };
  for (const auto& c : cases) {
    const NmeRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 2);
    // Misuse only points to nme --help and prints no usage, so a program reading the output
    // through a pipe gets nothing it could take for a listing.
    EXPECT_EQ(run.out, "");
    // Comparing the whole of standard error is what holds the message to one line: a second
    // complaint or an appended usage would fail the row. For a bare "list" the text is "nme: list
    // takes FILE (see nme --help)" and a line end.
    EXPECT_EQ(run.err, "nme: " + c.err + "\n");
  }
}

// Run takes the arguments alone, so this test builds the Io by hand and calls nme::Main itself to
// get at the output stream and make it fail.
TEST_F(NmeTest, AnOutputThatCannotBeWrittenIsTrouble) {
  // A sound file with a name in channel 1 gives list a line to print, so the failing output is the
  // only trouble there is to report.
  Put("CHANNELS.NME", ChannelFile(3, {"", "NEWS"}));
  StringOut out, err;
  // Only out fails; err keeps working, as it has to carry the message. The error code decides the
  // wording: ENOSPC is told as "the disk is full".
  out.error = ENOSPC;
  nme::Io io{watched, signals, out, err, dir.Path().string()};
  const std::vector<std::string_view> arguments = {"list", "CHANNELS.NME"};
  // The file was read without trouble, yet the status must be 2: with 0 a script would take a
  // listing that was cut short for a whole one.
  EXPECT_EQ(nme::Main(arguments, io), 2);
  EXPECT_EQ(err.Text(), "nme: the output cannot be written: the disk is full\n");
}

}  // namespace
}  // namespace tolvex::testing
