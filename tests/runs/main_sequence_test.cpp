// The whole run: loading, the editor, the update question, saving and the closing message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/channel_record.h"
#include "support/pc_keys.h"
#include "support/run_fixture.h"
#include "support/screen_text.h"

namespace tolvex::testing {
namespace {

using channels::RecordOf;
using platform::Keystroke;
using platform::KeystrokeForCharacter;

// Drives whole runs over small name files: a test writes its input, queues the keystrokes and only
// then calls RunOn, which plays them through the program. The checks afterwards read the final
// screen, the screens kept during the run, or the bytes left in the files. A test that looks at
// the loading pause has to call KeepScreens before RunOn, since PauseScreen searches what was
// kept. ClosingTest repeats one run over a table of key sequences; the tests after it follow
// renames and copies down to the bytes on disk.
class MainSequenceTest : public RunFixture {
 protected:
  // Twenty records of 11 bytes, with channel n at offset n * 11: GENERAL starts at byte 11, SYSOPS
  // at 22 and NEWS at 33. Record 0 stays empty.
  std::string Sample() { return ChannelFile(20, {"", "GENERAL", "SYSOPS", "NEWS"}); }
  // The screen during the pause after loading: the last one shown with a loading message on row 8 (the
  // screen is also shown before each load).
  const platform::TextScreen& PauseScreen() {
    // Searching from the end finds, in comparison mode, the screen after both loads rather than
    // one shown between them. The fallback needs at least one kept screen, as front() on an empty
    // list is undefined.
    const auto& screens = Keys().Screens();
    for (auto screen = screens.rbegin(); screen != screens.rend(); ++screen)
      if (RowText(*screen, 8).find("Reading") != std::string::npos) return *screen;
    return screens.front();
  }
};

TEST_F(MainSequenceTest, SingleFileModeShowsReadingFileDataOnRowEight) {
  const auto file = dir_.Write("a.nme", Sample());
  Keys().KeepScreens(true);
  PressAfterLoading({keys::Escape});
  RunOn(file);
  ASSERT_FALSE(Keys().Screens().empty());
  const auto& loading = PauseScreen();
  EXPECT_NE(RowText(loading, 8).find("Reading file data"), std::string::npos);
  // The message is centred on column 40: "Reading file data" has 17 characters, half of that
  // rounds down to 8, so it starts in column 32.
  EXPECT_EQ(loading.Character(8, 40 - 8), 'R');
  EXPECT_EQ(loading.Attribute(8, 40 - 8), 0x1B) << "normal colours once the file is loaded";
  // Row 10 belongs to the second file's message, so it stays without one here.
  EXPECT_EQ(RowText(loading, 10).find("Reading"), std::string::npos);
}

TEST_F(MainSequenceTest, ComparisonModeShowsBothProgressMessages) {
  const auto one = dir_.Write("a.nme", Sample());
  const auto two = dir_.Write("b.nme", Sample());
  Keys().KeepScreens(true);
  PressAfterLoading({keys::Escape});
  RunOn(one + " " + two);
  const auto& loading = PauseScreen();
  // "Reading file 1" has 14 characters, so it starts 7 columns left of 40, in column 33.
  EXPECT_EQ(loading.Character(8, 40 - 7), 'R');
  EXPECT_NE(RowText(loading, 8).find("Reading file 1"), std::string::npos);
  EXPECT_NE(RowText(loading, 10).find("Reading file 2"), std::string::npos);
}

// One way to end a run: the keys pressed after loading, the message expected on row 14, whether
// channel 1 is cleared on disk, and whether the update question appeared.
struct ClosingCase {
  const char* name;
  std::vector<Keystroke> keys;
  const char* message;
  bool written;
  bool asked;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const ClosingCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from a test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second ::testing::Test base.
class ClosingTest : public MainSequenceTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingTest, ChoosesTheClosingMessage) {
  const auto& c = GetParam();
  const auto file = dir_.Write("a.nme", Sample());
  PressAfterLoading(c.keys);
  RunOn(file);
  const std::string message = c.message;
  // The range covers exactly the centred message, for odd lengths too: 39 characters give columns
  // 21 to 59, and 24 give 28 to 51.
  EXPECT_EQ(FinalCells(14, 40 - static_cast<int>(message.size()) / 2, 39 + static_cast<int>(message.size() + 1) / 2),
            message);
  // Compared in both directions, so a question shown where none is due fails as well as a missing
  // one.
  EXPECT_EQ(FinalRow(12).find("Changes were made ... OK to update files? [Y/n]: ") != std::string::npos, c.asked);
  std::string expected = Sample();
  if (c.written) expected.replace(11, 11, std::string(11, '\0'));  // Del cleared channel 1
  EXPECT_EQ(dir_.Read("a.nme"), expected);
  // This is what makes "silently" hold in the case of the ignored keys: a refused key must not
  // sound a tone.
  EXPECT_TRUE(Keys().Tones().empty());
  EXPECT_TRUE(Run().Program().Notes().empty()) << "a run that ends normally says nothing after it";
}

const auto kY = KeystrokeForCharacter('y');
const auto kBigY = KeystrokeForCharacter('Y');
const auto kN = KeystrokeForCharacter('n');
const auto kBigN = KeystrokeForCharacter('N');
const auto kX = KeystrokeForCharacter('x');
constexpr const char* kCancelled = "TOLVEX operation cancelled at your request - exiting.";
constexpr const char* kNoChanges = "No entries were changed ... normal exit.";
constexpr const char* kNotSaved = "Changes were NOT saved, at your request";
constexpr const char* kUpdated = "Files have been updated.";

// ESC in the editor drops the changes unasked, while ESC at the question counts as yes. In the
// last case x and Down leave the question open until n answers it. The case names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, ClosingTest,
    ::testing::Values(
        ClosingCase{"EscAfterChanges", {keys::Delete, keys::Escape}, kCancelled, false, false},
        ClosingCase{"F10WithoutChanges", {keys::F10}, kNoChanges, false, false},
        ClosingCase{"AnswerLowerN", {keys::Delete, keys::F10, kN}, kNotSaved, false, true},
        ClosingCase{"AnswerUpperN", {keys::Delete, keys::F10, kBigN}, kNotSaved, false, true},
        ClosingCase{"AnswerLowerY", {keys::Delete, keys::F10, kY}, kUpdated, true, true},
        ClosingCase{"AnswerUpperY", {keys::Delete, keys::F10, kBigY}, kUpdated, true, true},
        ClosingCase{"AnswerEnter", {keys::Delete, keys::F10, keys::Enter}, kUpdated, true, true},
        ClosingCase{"AnswerEscWrites", {keys::Delete, keys::F10, keys::Escape}, kUpdated, true, true},
        ClosingCase{"OtherKeysIgnoredSilently", {keys::Delete, keys::F10, kX, keys::Down, kN}, kNotSaved, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

// Typing the name a channel already has counts as a change: the run asks and reports an update,
// although the file ends byte for byte the same.
TEST_F(MainSequenceTest, AChangeThatRestoredTheOldNameStillAsks) {
  const auto file = dir_.Write("a.nme", Sample());
  Keys().Press(keys::Insert, kAfterLoading);
  Keys().Type("GENERAL");
  Keys().Press(keys::Enter);
  Keys().Press(keys::F10);
  Keys().Press(kY);
  RunOn(file);
  EXPECT_NE(FinalRow(14).find(kUpdated), std::string::npos);
  EXPECT_EQ(dir_.Read("a.nme"), Sample());
}

TEST_F(MainSequenceTest, RenamingChannelTwelveChangesOnlyItsElevenBytes) {
  const std::string original =
      ChannelFile(100, {"", "GENERAL", "SYSOPS", "NEWS", "", "", "", "", "", "", "", "", "OLDNAME"});
  const auto file = dir_.Write("chan.nme", original);
  Keys().Press(keys::Down, kAfterLoading);
  // With the Down above this makes eleven moves, from channel 1 to channel 12.
  for (int i = 0; i < 10; ++i) Keys().Press(keys::Down);
  Keys().Press(keys::Insert);
  Keys().Type("NEWS");
  Keys().Press(keys::Enter);
  Keys().Press(keys::F10);
  Keys().Press(kY);
  RunOn(file);
  std::string expected = original;
  // Channel 12 starts at 12 * 11 = 132. The seven zeros matter: with only "NEWS" written, the
  // "AME" of OLDNAME would remain behind it. Channel 3 is also called NEWS, so a duplicate name is
  // accepted.
  expected.replace(132, 11, std::string("NEWS") + std::string(7, '\0'));
  EXPECT_EQ(dir_.Read("chan.nme"), expected);
  EXPECT_NE(FinalRow(14).find(kUpdated), std::string::npos);
}

TEST_F(MainSequenceTest, ComparisonCopyAndSaveWritesBothFiles) {
  // The files differ in length, 5 and 8 records, so the checks also show that each keeps its own
  // size.
  const auto one = dir_.Write("a.nme", ChannelFile(5, {"", "LEFT", "SAME"}));
  const auto two = dir_.Write("b.nme", ChannelFile(8, {"", "RIGHT", "SAME"}));
  Keys().Press(keys::Left, kAfterLoading);  // channel 1: file 2's name into file 1
  Keys().Press(keys::Down);
  Keys().Press(keys::Tab);
  Keys().Press(keys::Delete);  // channel 2, file 2 cleared
  Keys().Press(keys::F10);
  Keys().Press(keys::Enter);
  RunOn(one + " " + two);
  EXPECT_EQ(dir_.Read("a.nme"), ChannelFile(5, {"", "RIGHT", "SAME"}));
  EXPECT_EQ(dir_.Read("b.nme"), ChannelFile(8, {"", "RIGHT", ""}));
}

// A record may hold other bytes after its name's zero. A copy takes the name only: the other column's
// record becomes the name with zero bytes after it, wherever junk stood in either record.
TEST_F(MainSequenceTest, ACopyIsTheNameWithZerosAfterItWhateverFollowedItsZero) {
  // The explicit length of 11 is needed because a string built from a plain literal would end at
  // its first zero and lose the junk.
  const std::string junk[] = {
      std::string("AB\0J\0\0\0\0\0\0\0", 11),  // right after the zero
      std::string("AB\0\0\0\0\0J\0\0\0", 11),  // at byte 7
      std::string("AB\0\0\0\0\0\0J\0\0", 11),  // at byte 8
      std::string("AB\0\0\0\0\0\0\0J\0", 11),  // at byte 9
      std::string("AB\0\0\0\0\0\0\0\0J", 11),  // the end byte
      std::string("ABCDEFGH\0J\0", 11),        // eight characters, at byte 9
      std::string("ABCDEFGHIJ\x01", 11),       // ten characters, the end byte
      std::string("A\0JJJJJJJJJ", 11),         // everything after the zero
  };
  std::string one = ChannelFile(12), two = ChannelFile(12), expected = ChannelFile(12);
  std::vector<Keystroke> copies;
  for (std::size_t k = 0; k < std::size(junk); ++k) {
    // Entry k goes into channel k + 1, leaving record 0 alone: entry 0 fills bytes 11 to 21, entry
    // 7 bytes 88 to 98.
    one.replace((k + 1) * 11, 11, junk[k]);
    // The record copied over has an end byte of its own, behind a short name or a long one.
    two.replace((k + 1) * 11, 11,
                k % 2 == 0 ? std::string("X\0\0\0\0\0\0\0\0\0E", 11) : std::string("XXXXXXXXX\0E", 11));
    // The expected record is rebuilt from the name alone, so "AB", a zero and a J becomes "AB" and
    // nine zeros.
    expected.replace((k + 1) * 11, 11, RecordOf(channels::RecordName(junk[k])));
    copies.insert(copies.end(), {keys::Right, keys::Down});  // file 1's name into file 2's column
  }
  copies.insert(copies.end(), {keys::F10, kY});
  const auto a = dir_.Write("a.nme", one);
  const auto b = dir_.Write("b.nme", two);
  PressAfterLoading(copies);
  RunOn(a + " " + b);
  const std::string written = dir_.Read("b.nme");
  // Stops the test on a size mismatch, since substr below throws when its start lies beyond the
  // end of a shorter file.
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t k = 0; k < std::size(junk); ++k)
    EXPECT_EQ(written.substr((k + 1) * 11, 11), expected.substr((k + 1) * 11, 11))
        << "channel " << k + 1 << ": " << ::testing::PrintToString(junk[k]) << " copied over "
        << ::testing::PrintToString(two.substr((k + 1) * 11, 11));
  EXPECT_EQ(dir_.Read("a.nme"), one) << "the source is not written";
}

}  // namespace
}  // namespace tolvex::testing
