// The channel editor in whole runs: the list as shown, the moves, the column switch, copy, delete and
// edit, checked on the screen while the editor waits and on the files afterwards.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "support/pc_keys.h"
#include "support/run_fixture.h"
#include "support/screen_text.h"

namespace tolvex::testing {
namespace {

using platform::Keystroke;
using platform::KeystrokeForCharacter;

using platform::TextScreen;

constexpr std::uint8_t kCursor = 0x70;

// The key as often as asked, for moves such as fifteen times Down.
std::vector<Keystroke> Times(Keystroke key, int count) {
  return std::vector<Keystroke>(static_cast<std::size_t>(count), key);
}
// Puts single keys and repeated ones into one sequence: {kPgDn}, Times(kDown, 4), {kPgUp} become
// six keystrokes in that order.
std::vector<Keystroke> Flat(std::initializer_list<std::vector<Keystroke>> parts) {
  std::vector<Keystroke> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What a UTF-8 terminal sends, as the keystrokes the key decoder makes of it, read in one go.
std::vector<Keystroke> Decoded(std::string_view typed) {
  platform::KeyDecoder decoder({});
  std::vector<platform::PcKey> decoded;
  decoder.Feed({reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size()}, decoded);
  std::vector<Keystroke> pressed;
  for (const platform::PcKey& key : decoded) pressed.push_back(key.key);
  return pressed;
}

// The list rows' cells that carry the cursor attribute, as (row, column).
std::vector<std::pair<int, int>> Highlighted(const TextScreen& screen) {
  // Collected row by row and from left to right, so the first cell is the highlight's left end in
  // its topmost row and the last its right end in the lowest. Rows and columns count from 1, and
  // rows 8 to 22 are the 15 of the list.
  std::vector<std::pair<int, int>> cells;
  for (int row = 8; row <= 22; ++row)
    for (int column = 1; column <= 80; ++column)
      if (screen.Attribute(row, column) == kCursor) cells.emplace_back(row, column);
  return cells;
}

class EditorRunTest : public RunFixture {
 protected:
  // Asked for before any run, because Shown and the searches through the screens need a picture
  // for each key waited for.
  EditorRunTest() { Keys().KeepScreens(true); }

  // The keys of a test are laid down before RunOn, which then takes them. More can follow through
  // Keys().
  void Press(const std::vector<Keystroke>& pressed) { PressAfterLoading(pressed); }
  // The screen while the editor waited for its last key.
  const TextScreen& Shown() { return Keys().Screens().back(); }
  const editor::EditorState& Editing() { return Run().State().editing; }
  // A channel's flag tells which file changed: 1 for file 1, 2 for file 2, 3 for both. 0 is a
  // channel left alone.
  const run::ChangeFlagTable& Flags() { return Run().State().run.ChangeFlags; }
  // Used beside the checks of single flags, to show that no other channel was marked.
  int FlagsSet() {
    return static_cast<int>(std::count_if(Flags().begin(), Flags().end(), [](std::int16_t f) { return f != 0; }));
  }
};

struct MoveCase {
  const char* name;
  std::size_t records;  // the highest channel is one less, and at least 0
  std::vector<Keystroke> keys;
  int current;
  int top;
};
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class MoveTest : public EditorRunTest, public ::testing::WithParamInterface<MoveCase> {};

// The position is checked twice, in the editor's state and on the screen, since the two could
// drift apart when a move does not redraw the page.
TEST_P(MoveTest, SelectsTheChannelOnItsPage) {
  const auto& c = GetParam();
  const auto file = dir_.Write("a.nme", ChannelFile(c.records, {"", "FIRST"}));
  // ESC comes last, so the screen kept for it shows the list after all the moves.
  Press(Flat({c.keys, {keys::Escape}}));
  RunOn(file);
  EXPECT_EQ(Editing().CurrentChannel, c.current);
  EXPECT_EQ(Editing().PageTop, c.top);

  // A file without records would give -1 here, and is treated like one that has channel 0 alone.
  const int highest = std::max<int>(0, static_cast<int>(c.records) - 1);
  const TextScreen& shown = Shown();
  // Rows past the highest channel must be blank, not keep numbers of an earlier page. With 21
  // records and the page from 16, rows 8 to 12 show 16 to 20 and the ten below are empty.
  for (int i = 0; i < 15; ++i) {
    const int channel = c.top + i;
    // Right-aligned in five places, which fills columns 13 to 17.
    char number[8] = "";
    if (channel <= highest) std::snprintf(number, sizeof number, "%5d", channel);
    EXPECT_EQ(Cells(shown, 8 + i, 13, 17), channel <= highest ? std::string(number) : std::string(5, ' '))
        << "row " << 8 + i;
  }
  if (highest >= 1) {
    // Twelve cells, the first at column 30 and the last at 41 of one row, can only be an unbroken
    // bar: the ten characters of a name with a cell on either side. A second bar left behind by a
    // move would make the count too high.
    const auto cells = Highlighted(shown);
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_EQ(cells.front(), std::make_pair(8 + c.current - c.top, 30));
    EXPECT_EQ(cells.back(), std::make_pair(8 + c.current - c.top, 41));
  }
  // Moving about is no change and must not mark a channel.
  EXPECT_EQ(FlagsSet(), 0);
}

const auto kDown = keys::Down, kUp = keys::Up, kPgDn = keys::PageDown, kPgUp = keys::PageUp, kEnd = keys::End,
           kHome = keys::Home;

// Pages are fixed and start at 1, 16, 31 and so on, 15 channels each. A page key moves the channel
// by 15 and stops at the first or the highest: 3 becomes 18 on the page from 16, 10 goes up to 1,
// and 98 of 100 goes down to 100 on the page from 91. With no channel but 0, every key leaves 1
// selected.
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTest,
    ::testing::Values(
        MoveCase{"PgDnFrom3", 101, {kDown, kDown, kPgDn}, 18, 16},
        MoveCase{"PgUpFrom20", 101, Flat({{kPgDn}, Times(kDown, 4), {kPgUp}}), 5, 1},
        MoveCase{"PgUpFrom10", 101, Flat({Times(kDown, 9), {kPgUp}}), 1, 1}, MoveCase{"End", 101, {kEnd}, 100, 91},
        MoveCase{"CtrlEnd", 101, {keys::CtrlEnd}, 100, 91}, MoveCase{"DownFrom15", 101, Times(kDown, 15), 16, 16},
        MoveCase{"UpFrom16", 101, {kPgDn, kUp}, 15, 1}, MoveCase{"HomeFromEnd", 101, {kEnd, kHome}, 1, 1},
        MoveCase{"CtrlHome", 101, {kEnd, keys::CtrlHome}, 1, 1},
        MoveCase{"CtrlPgDn", 101, {keys::CtrlPageDown, keys::CtrlPageDown}, 31, 31},
        MoveCase{"CtrlPgUp", 101, {kEnd, keys::CtrlPageUp}, 85, 76},
        MoveCase{"DownOnTheHighest", 101, {kEnd, kDown}, 100, 91}, MoveCase{"UpOnTheFirst", 101, {kUp}, 1, 1},
        MoveCase{"PgDnStopsAtTheHighest", 101, {kEnd, kUp, kUp, kPgDn}, 100, 91},
        MoveCase{"EndOfTwenty", 21, {kEnd}, 20, 16}, MoveCase{"PgDnTwiceOfTwenty", 21, {kPgDn, kPgDn}, 20, 16},
        // The scan code alone chooses: the keypad's 2 and 3 with Num Lock on carry characters.
        MoveCase{"KeypadDigits",
                 101,
                 {Keystroke{'2', platform::scan::Down}, Keystroke{'3', platform::scan::PageDown}},
                 17,
                 16},
        MoveCase{"ThreeDownsOfTwo", 3, {kDown, kDown, kDown}, 2, 1},
        MoveCase{"EmptyFile", 0, {kEnd, kPgDn, kDown, kDown, kPgUp, kUp, kHome}, 1, 1},
        MoveCase{"OneRecord", 1, {kDown, kEnd, kPgDn, kUp}, 1, 1}),
    [](const auto& named) { return std::string(named.param.name); });

TEST_F(EditorRunTest, ComparisonRowsShowNumbersNamesAndMarkers) {
  // File 2 ends at channel 2, so channel 3 has a name on one side only. The list still goes on to
  // it, as the longer file decides how many rows there are.
  const auto one = dir_.Write("a.nme", ChannelFile(4, {"", "GENERAL", "SYSOPS", "ABCDEFGHIJ"}));
  const auto two = dir_.Write("b.nme", ChannelFile(3, {"", "GENERAL", "sysops"}));
  Press({keys::Escape});
  RunOn(one + " " + two);
  // Columns 13 to 66: number, colon filler, name 1, marker, name 2; channel 1 highlighted in column 1.
  EXPECT_EQ(RowsPicture(Shown(), 8, 11, 13, 66), Picture({
                                                     "    1:            GENERAL                  GENERAL    ",
                                                     "    2:            SYSOPS           ≈       sysops     ",
                                                     "    3:            ABCDEFGHIJ       ≈                  ",
                                                     "                                                      ",
                                                 }));
  // C is the highlight, twelve cells in column 1, and M the marker's five cells in the rows where
  // the names differ. Row 1 has equal names and keeps L there; names that differ only in case
  // count as different.
  EXPECT_EQ(AttributesPicture(Shown(), 8, 11, 13, 66), Picture({
                                                           "LLLLLLLLLLLLLLLLLCCCCCCCCCCCCNNNNLLLLLNNNNLLLLLLLLLLLL",
                                                           "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLNNNNMMMMMNNNNLLLLLLLLLLLL",
                                                           "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLNNNNMMMMMNNNNLLLLLLLLLLLL",
                                                           "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLNNNNLLLLLNNNNLLLLLLLLLLLL",
                                                       }));
}

TEST_F(EditorRunTest, SingleFileModeIgnoresTheComparisonKeysAndKeysWithoutACommand) {
  const std::string bytes = ChannelFile(3, {"", "GENERAL", "SYSOPS"});
  const auto file = dir_.Write("a.nme", bytes);
  // In order: keys that need a second column, keys that have no command, and F10 to leave. As
  // nothing was changed, no answer is needed after it.
  Press({keys::Tab, keys::ShiftTab, keys::Left, keys::Right, keys::CtrlLeft, keys::CtrlRight,
         Keystroke{0, platform::scan::F1}, KeystrokeForCharacter('a'), keys::Enter, keys::F10});
  RunOn(file);
  EXPECT_TRUE(Editing().ExitRequested);
  EXPECT_FALSE(Editing().AbortRequested);
  // Tab and Shift+Tab must not lead to column 2, where there is no file.
  EXPECT_EQ(Editing().ActiveColumn, 1);
  EXPECT_EQ(Editing().CurrentChannel, 1);
  EXPECT_EQ(FlagsSet(), 0);
  EXPECT_EQ(dir_.Read("a.nme"), bytes);
  // Channel 1 highlighted in its one column; columns 42 to 78 stay clear.
  EXPECT_EQ(RowsPicture(Shown(), 8, 8, 30, 78), Picture({" GENERAL                                         "}));
  EXPECT_EQ(AttributesPicture(Shown(), 8, 8, 30, 78), Picture({"CCCCCCCCCCCCNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"}));
}

TEST_F(EditorRunTest, TabMovesTheHighlightToTheOtherColumnOfTheSameChannel) {
  const auto one = dir_.Write("a.nme", ChannelFile(21, {"", "A"}));
  const auto two = dir_.Write("b.nme", ChannelFile(21, {"", "B"}));
  // End selects channel 20, and Shift+Tab with only two columns leads from the first to the
  // second. The channel must stay the same.
  Press({keys::End, keys::ShiftTab, keys::Escape});
  RunOn(one + " " + two);
  EXPECT_EQ(Editing().ActiveColumn, 2);
  EXPECT_TRUE(Editing().AbortRequested);
  const auto cells = Highlighted(Shown());
  ASSERT_EQ(cells.size(), 12u);
  EXPECT_EQ(cells.front(), std::make_pair(12, 55));  // channel 20 on the page from 16
  EXPECT_EQ(cells.back(), std::make_pair(12, 66));
}

TEST_F(EditorRunTest, TabTwiceWorksOnFileOneAgain) {
  const auto one = dir_.Write("a.nme", ChannelFile(3, {"", "A", "B"}));
  const auto two = dir_.Write("b.nme", ChannelFile(3, {"", "A", "B"}));
  // After two Tabs the first column is active again. Delete and edit go different ways to the
  // record, so both are tried, on channels 1 and 2.
  Press({keys::Tab, keys::Tab, keys::Delete, keys::Down, keys::Insert});
  Keys().Type("X");
  Keys().Press(keys::Enter);
  Keys().Press(keys::Escape);
  RunOn(one + " " + two);
  // 1 is file 1's mark. A column that had stayed at 2 would show here as 2.
  EXPECT_EQ(Flags()[1], 1);
  EXPECT_EQ(Flags()[2], 1);
  EXPECT_EQ(FlagsSet(), 2);
}

TEST_F(EditorRunTest, CopyAndDeleteMarkTheirColumnEvenWhenNothingChanges) {
  const auto one = dir_.Write("a.nme", ChannelFile(4, {"", "ABCDEFGHIJ", "SAME", "GONE"}));
  const auto two = dir_.Write("b.nme", ChannelFile(3, {"", "KLMNOPQRST", "SAME"}));
  Press({keys::Right,              // channel 1: file 1's ten characters into file 2
         kDown, keys::CtrlLeft,    // channel 2: a copy between equal names
         kDown, keys::Delete,      // channel 3, file 1
         keys::Tab, keys::Delete,  // channel 3, file 2, already empty
         kUp, keys::Insert});      // channel 2, file 2
  Keys().Type("NEW");
  Keys().Press(keys::Enter);
  Keys().Press(keys::F10);
  Keys().Press(KeystrokeForCharacter('Y'));
  RunOn(one + " " + two);
  EXPECT_EQ(Flags()[1], 2);
  EXPECT_EQ(Flags()[2], 3);
  EXPECT_EQ(Flags()[3], 3);
  EXPECT_EQ(FlagsSet(), 3);
  EXPECT_EQ(dir_.Read("a.nme"), ChannelFile(4, {"", "ABCDEFGHIJ", "SAME", ""}));
  // Channel 3 lies beyond the end of b.nme, where it reads as unassigned already: nothing is written there.
  EXPECT_EQ(dir_.Read("b.nme"), ChannelFile(3, {"", "ABCDEFGHIJ", "NEW"}));
}

TEST_F(EditorRunTest, TheEscCharacterLeavesWhateverItsScanCode) {
  const std::string bytes = ChannelFile(3, {"", "GENERAL"});
  const auto file = dir_.Write("a.nme", bytes);
  // A keystroke whose character is ESC and whose scan code is that of Delete. The character is
  // looked at first, so the editor leaves and channel 1 is not deleted. In the moves above it is
  // the scan code that decides.
  Press({Keystroke{27, platform::scan::Delete}});
  RunOn(file);
  EXPECT_TRUE(Editing().AbortRequested);
  EXPECT_FALSE(Editing().ExitRequested);
  EXPECT_EQ(FlagsSet(), 0);
  EXPECT_EQ(Cells(Shown(), 8, 31, 37), "GENERAL");
}

struct EditCase {
  const char* name;
  std::string typed;
  bool escape;         // leave the field with ESC instead of ENTER
  std::string stored;  // file 1's record of channel 1 afterwards
  bool refused;        // the no-spaces message was shown
};
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class EditTest : public EditorRunTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, StoresTheTrimmedTextOrNothing) {
  const auto& c = GetParam();
  const std::string bytes = ChannelFile(3, {"", "OLD", "KEEP"});
  const auto file = dir_.Write("a.nme", bytes);
  const bool changes = !c.stored.empty();
  Press({keys::Insert});
  Keys().Type(c.typed);
  Keys().Press(c.escape ? keys::Escape : keys::Enter);
  // A key during the no-spaces message would end it: this one comes just after its two seconds.
  Keys().Press(keys::F10, c.refused ? 2.1 : 0);
  if (changes) Keys().Press(KeystrokeForCharacter('Y'));
  RunOn(file);

  std::string expected = bytes;
  if (changes) expected.replace(11, 11, c.stored);
  EXPECT_EQ(dir_.Read("a.nme"), expected);
  EXPECT_EQ(Flags()[1], changes ? 1 : 0);
  EXPECT_EQ(FlagsSet(), changes ? 1 : 0);
  EXPECT_NEAR(Run().Elapsed(), kAfterLoading + (c.refused ? 2.1 : 0.0), 0.05);

  // Rows 23 and 24 inside the frame while the field is empty, and row 24 with the message for a blank inside.
  const std::string prompt = "   Type new text (max 10 char, no spaces): ∙∙∙∙∙∙∙∙∙∙                        ";
  const std::string help = "        Press [ENTER] when finished or [ESC] to cancel editing mode          ";
  const std::string refusal = "        SPACES ARE NOT ALLOWED IN THE TEXT IN CHANNELS.NME -- CANCELLED      ";
  const auto row24Is = [](const std::string& text) {
    return [text](const TextScreen& s) { return RowsPicture(s, 24, 24, 2, 78) == Picture({text}); };
  };
  const auto& screens = Keys().Screens();
  const auto prompted = std::find_if(screens.begin(), screens.end(), row24Is(help));
  ASSERT_NE(prompted, screens.end()) << "no screen with the prompt's help";
  EXPECT_EQ(RowsPicture(*prompted, 23, 24, 2, 78), Picture({prompt, help}));
  EXPECT_EQ(AttributesPicture(*prompted, 23, 24, 2, 78), Picture({std::string(77, 'H'), std::string(77, 'H')}));
  EXPECT_EQ(std::any_of(screens.begin(), screens.end(), row24Is(refusal)), c.refused) << "the refusal on row 24";
  // The key help is back on every way out.
  EXPECT_EQ(RowsPicture(Shown(), 23, 24, 2, 78),
            Picture({
                " Scroll with ↑ ↓ [PgUp] [PgDn] [HOME] [END]     [F10] = exit  [ESC] = ABORT  ",
                "                  [INS] = edit entry        [DEL] = remove entry             ",
            }));
}

// Stands in the cases below for a record left as it was. It is defined ahead of them because
// objects of one source file are initialized in their order.
const std::string kNoChange;

// Blanks around a name are cut off, one inside it is refused, and a text with nothing left after
// the cut changes nothing, just like ESC. Stored names are filled up with zeros to 11 bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, EditTest,
    ::testing::Values(EditCase{"BetweenBlanks", " AB ", false, std::string("AB") + std::string(9, '\0'), false},
                      EditCase{"TenCharacters", "ABCDEFGHIJ", false, std::string("ABCDEFGHIJ") + '\0', false},
                      EditCase{"KeepsCase", "news", false, std::string("news") + std::string(7, '\0'), false},
                      EditCase{"InnerBlank", "A B", false, kNoChange, true},
                      EditCase{"EnterOnEmpty", "", false, kNoChange, false},
                      EditCase{"OnlyBlanks", "   ", false, kNoChange, false},
                      EditCase{"Escape", "XY", true, kNoChange, false}),
    [](const auto& named) { return std::string(named.param.name); });

// What a UTF-8 terminal sends, through the key decoder: a character that code page 437 cannot hold is
// silent in the list, where typed characters do nothing, and refused with the field's beep in the field.
TEST_F(EditorRunTest, ACharacterOutsideTheCodePageBeepsOnlyInTheField) {
  const std::string bytes = ChannelFile(3, {"", "OLD", "KEEP"});
  const auto file = dir_.Write("a.nme", bytes);
  Press(
      Decoded("\xE2\x82\xAC"                       // the euro sign, in the list
              "\033[2~"                            // Ins
              "N\xE2\x82\xAC"                      // into the field: N, the euro sign,
              "E\xE4\xB8\xADW\xF0\x9F\x98\x80S\r"  // E, a CJK character, W, an emoji, S, ENTER
              "\033[21~Y"));                       // F10, Y
  RunOn(file);

  std::string expected = bytes;
  expected.replace(11, 11, std::string("NEWS") + std::string(7, '\0'));
  EXPECT_EQ(dir_.Read("a.nme"), expected);
  // One for each of the three in the field, none for the one in the list.
  ASSERT_EQ(Keys().Tones().size(), 3u);
  for (const auto& tone : Keys().Tones()) {
    EXPECT_EQ(tone.hertz, 440);
    EXPECT_EQ(tone.ticks, 2);
  }
}

// The glyphs that nme shows for control codes, typed back: each stores its code (the smiley 1, as Ctrl+A
// does; the circle 9, the house 127), save the three whose codes would erase, end or cancel (the bullet in a
// square 8, the note 13, the arrow 27), which beep in the field and do nothing in the list, where the arrow
// would otherwise abort the run.
TEST_F(EditorRunTest, ControlCodeGlyphsStoreTheirCodesSaveThoseThatEraseEndOrCancel) {
  const std::string bytes = ChannelFile(3, {"", "OLD", "KEEP"});
  const auto file = dir_.Write("a.nme", bytes);
  Press(
      Decoded("\u2190\u266A\u25D8"                        // in the list
              "\033[2~"                                   // Ins
              "\u263ANEWS\u25D8\u266A\u2190\u25CB\u2302"  // the smiley, NEWS, the three, the circle, the house
              "\r\033[21~Y"));                            // ENTER, F10, Y
  RunOn(file);

  std::string expected = bytes;
  expected.replace(11, 11, std::string("\x01NEWS\x09\x7F") + std::string(4, '\0'));
  EXPECT_EQ(dir_.Read("a.nme"), expected);
  // The field showed them as typed, each as its glyph.
  const auto& screens = Keys().Screens();
  EXPECT_TRUE(std::any_of(screens.begin(), screens.end(),
                          [](const TextScreen& s) { return Cells(s, 23, 45, 54) == "\x01NEWS\x09\x7F\xF9\xF9\xF9"; }));
  EXPECT_EQ(Keys().Tones().size(), 3u);
}

// A name pasted in decomposed form (each letter, then its combining mark, in one read) is typed as its
// composed letters, one place of the field each; a pair that code page 437 has no letter for leaves the
// letter, and its mark beeps.
TEST_F(EditorRunTest, ADecomposedNamePastedIntoTheFieldIsItsComposedLetters) {
  const std::string bytes = ChannelFile(3, {"", "OLD", "KEEP"});
  const auto file = dir_.Write("a.nme", bytes);
  Press(
      Decoded("\033[2~"                            // Ins
              "Cafe\u0301E\u0301To\u0303ABCDEFGH"  // Café, É, T, o and a mark it has no letter with
              "\r\033[21~Y"));                     // ENTER, F10, Y
  RunOn(file);

  std::string expected = bytes;
  expected.replace(11, 11, std::string("Caf\x82\x90ToABC") + '\0');
  EXPECT_EQ(dir_.Read("a.nme"), expected);
  // One beep for the lone mark, one for each letter beyond the tenth place.
  EXPECT_EQ(Keys().Tones().size(), 6u);
}

TEST_F(EditorRunTest, AChannelBeyondTheTableEndsTheRunWithTheErrorReport) {
  // Unnamed records beyond channel 6144 still count for the highest channel.
  const std::string bytes = ChannelFile(6151, {"", "FIRST"});
  const auto file = dir_.Write("a.nme", bytes);
  // Delete comes first so that there is a change not yet saved when the run ends.
  Press({keys::Delete, keys::End});
  RunOn(file);
  EXPECT_NE(FinalRow(22).find(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"), std::string::npos);
  // The first channel beyond the table, where the drawing of the page stopped, not the selected
  // 6150.
  EXPECT_EQ(Run().State().table.CurrentElement, 6145);
  EXPECT_EQ(Flags()[1], 1);
  EXPECT_EQ(FlagsSet(), 1);
  // Channel 1 is still marked, but the error ends the run before saving, and the file keeps its
  // name.
  EXPECT_EQ(dir_.Read("a.nme"), bytes);
}

}  // namespace
}  // namespace tolvex::testing
