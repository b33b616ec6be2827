// The editor's screen and its commands on the channel table, without a whole run: rows drawn from
// entries put straight into the table, and commands carried out between scripted keys.
#include "editor/editor_screen.h"
#include "screen/console.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/editor.h"
#include "screen/direct_video.h"
#include "screen/keyboard_input.h"
#include "support/pc_keys.h"
#include "support/screen_text.h"
#include "support/table_fixture.h"
#include "text/pc_text.h"

namespace tolvex::testing {
namespace {

// Four attributes must stay distinct for the tests to work: these three and the 0x07 that Scribble
// writes. In the attribute pictures they read as L, C, M and n.
constexpr std::uint8_t kList = 0x1E, kCursor = 0x70, kMark = 0x74;

// The editor's objects wired together on the base fixture's simulated PC. A test either draws
// straight through `screen`, or queues keys with Press and lets `editor` run until one of them
// ends it. Both share `run`, `table` and `state`, so a test can set these up beforehand and check
// them afterwards.
class EditorScreenTest : public TableFixture {
 protected:
  EditorScreenTest()
      : console(pc, screenState),
        keys(pc, console, screenState),
        screen(console, table, run, state),
        editor(console, keys, table, run, state) {
    run.ListAttr = kList;
    run.CursorAttr = kCursor;
    run.DiffMarkAttr = kMark;
    run.channelNumberFormat = editor::kChannelNumberFormat;
    // The table is allocated and initialised here so that a test body can call Put or Highest
    // right away.
    table.AllocateChannelTable();
    table.InitChannelTable();
  }

  void Compare() { run.CompareMode = true; }
  void Put(int channel, const std::string& entry) { table.SetEntry(static_cast<std::int16_t>(channel), entry); }
  // Makes `channel` the highest, as a file of channel + 1 unnamed records does.
  void Highest(int channel) {
    // Channels count from 0, so Highest(3) writes four records. The tests call this before Put, so
    // that loading the file cannot overwrite the entries they set.
    run.FileName1 = run.typedName1 = dir.Write("highest.nme", ChannelFile(static_cast<std::size_t>(channel) + 1));
    table.OpenChannelFile(1);
    table.LoadChannelFile(1);
  }
  // An entry is two halves of 11 characters. Half pads a shorter name with NUL characters, which
  // is why the expected cells below contain them.
  void Put(int channel, const std::string& one, const std::string& two) { Put(channel, Half(one) + Half(two)); }
  // Draws one row on the page that holds it, the way the list shows it.
  void DrawRow(int channel, bool highlighted) {
    // RowOf subtracts PageTop, so it gives the right row for a channel only once the page has been
    // set, here or by DrawListPage.
    state.PageTop = editor::PageTopOf(static_cast<std::int16_t>(channel));
    screen.DrawChannelRow(static_cast<std::int16_t>(channel), table.Entry(static_cast<std::int16_t>(channel)),
                          highlighted);
  }
  // The list fills rows 8 to 22. Channel 20 on the page starting at 16 is on row 8 + 20 - 16 = 12.
  int RowOf(int channel) const { return 8 + channel - state.PageTop; }
  // The qualified name is needed because this member hides the free function. `testing` is
  // tolvex::testing here; GoogleTest's own namespace is written `::testing`.
  std::string Cells(int row, int first, int last) const { return testing::Cells(pc.Screen(), row, first, last); }
  // The attributes' letters (AttributeLetter) of columns first to last of a row.
  std::string Attrs(int row, int first, int last) const {
    std::string letters = AttributesPicture(pc.Screen(), row, row, first, last);
    // The picture of a single row ends in one character more than its cells. Dropping it lets a
    // test compare with a plain run of letters.
    letters.pop_back();
    return letters;
  }
  // Fills cells with x in an attribute the list does not use, so a cell that was not redrawn shows
  // up in both its text and its colour. `first` must not exceed `last`.
  void Scribble(int row, int first, int last) {
    screen::WriteAt(pc.Screen(), std::string(static_cast<std::size_t>(last - first + 1), 'x'), 0,
                    static_cast<std::int16_t>(row), static_cast<std::int16_t>(first), 0x07);
  }
  void Press(std::initializer_list<platform::Keystroke> pressed) {
    // The keys are queued before the editor starts, so a script has to end with one that stops the
    // run, as Escape does.
    for (const auto& key : pressed) front.Press(key);
  }
  // The cells of the list rows that carry the cursor attribute.
  int HighlightedCells() const {
    int cells = 0;
    for (int row = 8; row <= 22; ++row)
      for (int column = 1; column <= 80; ++column) cells += pc.Screen().Attribute(row, column) == kCursor;
    return cells;
  }

  // Members are constructed in the order of declaration, not that of the initialiser list.
  // screenState and state must therefore stay above the objects that receive them in their
  // constructors.
  screen::ScreenState screenState;
  screen::Console console;
  // Although this member shares its name with the namespace of key constants, `keys::Tab` still
  // works in the tests: a name before `::` is looked up among namespaces and types, not objects.
  screen::KeyInput keys;
  editor::EditorState state;
  editor::EditorScreen screen;
  editor::Editor editor;
};

TEST(PageTopTest, PagesAreFixedBlocksOfFifteen) {
  // A page top is 15 * ((channel - 1) / 15) + 1 in whole numbers. For 30 that is 15 * 1 + 1 = 16,
  // and for 6144 it is 15 * 409 + 1 = 6136. 6150 is the last channel of that same page.
  const std::pair<std::int16_t, std::int16_t> cases[] = {{1, 1},   {2, 1},   {15, 1},      {16, 16},
                                                         {30, 16}, {31, 31}, {6144, 6136}, {6150, 6136}};
  for (const auto& [channel, top] : cases) EXPECT_EQ(editor::PageTopOf(channel), top) << channel;
}

TEST(TrimBlanksTest, RemovesOnlyOuterCharacter32) {
  EXPECT_EQ(text::TrimBlanks(" AB "), "AB");
  EXPECT_EQ(text::TrimBlanks("A B"), "A B");
  EXPECT_EQ(text::TrimBlanks("   "), "");
  EXPECT_EQ(text::TrimBlanks("\tAB\t"), "\tAB\t");
}

TEST_F(EditorScreenTest, ChannelNumberIsRightAlignedWithAGroupingComma) {
  Highest(6144);
  // The number and its colon share the six columns 13 to 18, which 1,000 fills completely. Eleven
  // blanks follow, then the twelve cells of the name: 29 in the list attribute.
  const std::pair<int, const char*> cases[] = {{5, "    5:"}, {999, "  999:"}, {1000, "1,000:"}, {6144, "6,144:"}};
  for (const auto& [channel, cells] : cases) {
    DrawRow(channel, false);
    EXPECT_EQ(Cells(RowOf(channel), 13, 18), cells);
    EXPECT_EQ(Cells(RowOf(channel), 19, 29), std::string(11, ' '));
    EXPECT_EQ(Attrs(RowOf(channel), 13, 41), std::string(29, 'L'));
  }
}

TEST_F(EditorScreenTest, AHighlightedTenCharacterNameIsATwelveCellBar) {
  Highest(3);
  Put(3, "ABCDEFGHIJ", "");
  const int row = 10;
  // Scribbled before drawing, so that anything written to the right of the first name would
  // replace an x.
  Scribble(row, 42, 80);
  DrawRow(3, true);
  EXPECT_EQ(Cells(row, 30, 41), " ABCDEFGHIJ ");
  // The bar covers the name in columns 31 to 40 and one blank on either side. Columns 29 and 42
  // are included to show that it stops there.
  EXPECT_EQ(Attrs(row, 29, 42), "L" + std::string(12, 'C') + "n");
  // Single-file mode writes nothing beyond the first name.
  EXPECT_EQ(Cells(row, 42, 80), std::string(39, 'x'));
}

TEST_F(EditorScreenTest, TheEleventhCharacterOfAHalfIsNeverShown) {
  Compare();
  Highest(1);
  // Joined by hand instead of through Half, to fill the 11th place of both halves. They differ
  // only there, Z against Y, so no marker may appear.
  Put(1, std::string("ABCDEFGHIJZ") + std::string("ABCDEFGHIJY"));
  DrawRow(1, false);
  EXPECT_EQ(Cells(8, 30, 41), " ABCDEFGHIJ ");
  EXPECT_EQ(Cells(8, 46, 50), "     ") << "equal in their first 10 characters";
  EXPECT_EQ(Cells(8, 55, 66), " ABCDEFGHIJ ");
}

struct MarkerCase {
  const char* name;
  std::string one, two;
  bool marked;
};
// GoogleTest prints a parameter through this function, so a failure names the case instead of
// dumping its bytes.
void PrintTo(const MarkerCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds the parameter without a second ::testing::Test base, which the fixture
// already has.
class MarkerTest : public EditorScreenTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, MarksNamesThatDifferInTheirFirstTenCharacters) {
  const auto& c = GetParam();
  Compare();
  Highest(2);
  Put(2, c.one, c.two);
  DrawRow(2, false);
  // The sign stands in column 48, but all five cells from 46 to 50 take the mark's attribute.
  // Without a difference they go back to blanks in the list attribute.
  EXPECT_EQ(Cells(9, 46, 50), c.marked ? "  \xF7  " : "     ");
  EXPECT_EQ(Attrs(9, 46, 50), c.marked ? std::string(5, 'M') : std::string(5, 'L'));
  EXPECT_EQ(Cells(9, 56, 65), Half(c.two).substr(0, 10));
}

// CaseDiffers pins an exact comparison of letters, and LastOfTenDiffers the last position that
// counts. The names become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Names, MarkerTest,
                         ::testing::Values(MarkerCase{"Equal", "GENERAL", "GENERAL", false},
                                           MarkerCase{"BothEmpty", "", "", false},
                                           MarkerCase{"OnlyInFileOne", "GENERAL", "", true},
                                           MarkerCase{"OnlyInFileTwo", "", "GENERAL", true},
                                           MarkerCase{"CaseDiffers", "General", "GENERAL", true},
                                           MarkerCase{"LastOfTenDiffers", "ABCDEFGHIJ", "ABCDEFGHIK", true}),
                         [](const auto& named) { return std::string(named.param.name); });

TEST_F(EditorScreenTest, TheHighlightSitsInTheActiveColumn) {
  Compare();
  Highest(1);
  Put(1, "LEFT", "RIGHT");
  state.ActiveColumn = 2;
  DrawRow(1, true);
  EXPECT_EQ(Attrs(8, 30, 41), std::string(12, 'L'));
  EXPECT_EQ(Attrs(8, 55, 66), std::string(12, 'C'));
  // The five letters of RIGHT are padded to ten cells with NULs, then closed by a blank. The
  // padding is built as a string because a literal would end at its first NUL.
  EXPECT_EQ(Cells(8, 55, 66), std::string(" RIGHT") + std::string(5, '\0') + " ");
}

TEST_F(EditorScreenTest, RowsPastTheHighestChannelAreBlankAndNeverHighlighted) {
  Compare();
  Highest(20);
  for (int channel = 16; channel <= 20; ++channel) Put(channel, "NAME", "OTHER");
  // What stood there before must go, whatever the table holds beyond the highest channel.
  Put(21, "STALE", "STALE");
  for (int row = 8; row <= 22; ++row) Scribble(row, 13, 66);
  // DrawListPage derives the page from the current channel: 18 gives top 16, so the bar belongs on
  // row 10, and rows 13 to 22 stand for channels 21 to 30.
  state.CurrentChannel = 18;
  screen.DrawListPage();
  EXPECT_EQ(state.PageTop, 16);
  EXPECT_EQ(Cells(8, 13, 18), "   16:");
  EXPECT_EQ(Cells(12, 13, 18), "   20:");
  for (int row = 13; row <= 22; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cells(row, 13, 30), std::string(18, ' '));
    EXPECT_EQ(Cells(row, 31, 40), std::string(10, '\0'));
    EXPECT_EQ(Cells(row, 41, 41), " ");
    EXPECT_EQ(Cells(row, 46, 50), "     ");
    EXPECT_EQ(Cells(row, 55, 66), " " + std::string(10, '\0') + " ");
    EXPECT_EQ(Attrs(row, 13, 41), std::string(29, 'L'));
    EXPECT_EQ(Attrs(row, 46, 50), std::string(5, 'L'));
    EXPECT_EQ(Attrs(row, 55, 66), std::string(12, 'L'));
  }
  EXPECT_EQ(Attrs(10, 30, 41), std::string(12, 'C'));
  // Twelve cells are exactly one bar, so no other row or column is highlighted.
  EXPECT_EQ(HighlightedCells(), 12);
  EXPECT_EQ(state.CurrentChannel, 18);
}

TEST_F(EditorScreenTest, TheComparisonFrameShowsBothFilesAndLeavesTheNormalColours) {
  Compare();
  run.DisplayName1 = "A.NME";
  run.DisplayName2 = "B.NME";
  run.FileStamp1 = "12-19-92 10:30";
  run.FileStamp2 = "01-02-93 08:05";
  screen.DrawEditorFrame();
  EXPECT_EQ(RowsPicture(pc.Screen(), 6, 7, 2, 78),
            Picture({
                "           ASSIGNED         A.NME                    B.NME                   ",
                "           CHANNEL         12-19-92 10:30           01-02-93 08:05           ",
            }));
  EXPECT_EQ(RowsPicture(pc.Screen(), 23, 24, 2, 78),
            Picture({
                " Scroll with ↑ ↓ [PgUp] [PgDn] [HOME] [END]     [F10] = exit  [ESC] = ABORT  ",
                "  [TAB] = chg col   ← → = Copy Entry   [INS] = Edit    [DEL] = remove entry  ",
            }));
  for (int row : {6, 7, 23, 24}) EXPECT_EQ(Attrs(row, 2, 78), std::string(77, 'H')) << row;
  EXPECT_EQ(Cells(6, 1, 1) + Cells(6, 79, 80), std::string(3, '\0')) << "the frame's columns are left alone";
  // The normal pair, mapped for the colour display.
  EXPECT_EQ(PrintingAttribute(pc.Screen()), 0x1B);
  EXPECT_EQ(screenState.WorkForeground, 11);
  EXPECT_EQ(screenState.WorkBackground, 1);
}

TEST_F(EditorScreenTest, TheSingleFileFrameShowsOnlyTheFirstFile) {
  run.DisplayName1 = "A.NME";
  run.DisplayName2 = "B.NME";
  run.FileStamp1 = "12-19-92 10:30";
  run.FileStamp2 = "01-02-93 08:05";
  screen.DrawEditorFrame();
  EXPECT_EQ(RowsPicture(pc.Screen(), 6, 7, 2, 78),
            Picture({
                "           ASSIGNED         A.NME                                            ",
                "           CHANNEL         12-19-92 10:30                                    ",
            }));
  EXPECT_EQ(RowsPicture(pc.Screen(), 24, 24, 2, 78),
            Picture({"                  [INS] = edit entry        [DEL] = remove entry             "}));
}

struct LongNameCase {
  const char* name;
  bool compare;
  // How many characters of the first name fit: columns 30 to 53 are 24 in comparison mode, and 30
  // to 78 are 49 with a single file.
  std::size_t shown1;
};
void PrintTo(const LongNameCase& c, std::ostream* out) { *out << c.name; }

class LongDisplayNameTest : public EditorScreenTest, public ::testing::WithParamInterface<LongNameCase> {};

TEST_P(LongDisplayNameTest, KeepsEachNameInItsOwnColumnAndInsideTheFrame) {
  run.CompareMode = GetParam().compare;
  run.DisplayName1 = std::string(60, '1');
  run.DisplayName2 = std::string(60, '2');
  screen.DrawEditorFrame();
  const std::size_t shown1 = GetParam().shown1;
  EXPECT_EQ(Cells(6, 30, 29 + static_cast<int>(shown1)), std::string(shown1, '1'));
  EXPECT_NE(Cells(6, 30 + static_cast<int>(shown1), 30 + static_cast<int>(shown1)), "1");
  if (GetParam().compare) {
    EXPECT_EQ(Cells(6, 54, 54), " ") << "a blank between the two names";
    EXPECT_EQ(Cells(6, 55, 78), std::string(24, '2'));
  }
  EXPECT_EQ(Cells(6, 79, 80), std::string(2, '\0'));
  // Uncut, 60 characters from column 55 would run to 114, which is column 34 of the next row.
  EXPECT_EQ(Cells(7, 1, 1), std::string(1, '\0')) << "nothing ran over into the next row";
}

INSTANTIATE_TEST_SUITE_P(Modes, LongDisplayNameTest,
                         ::testing::Values(LongNameCase{"Comparison", true, 24}, LongNameCase{"SingleFile", false, 49}),
                         [](const auto& named) { return std::string(named.param.name); });

TEST_F(EditorScreenTest, ALongFirstNameStopsABlankShortOfTheSecond) {
  Compare();
  run.DisplayName1 = "CHANNELS-BACKUP-2026-12-24.NME";
  run.DisplayName2 = "OTHER.NME";
  screen.DrawEditorFrame();
  EXPECT_EQ(Cells(6, 2, 78), "           ASSIGNED         CHANNELS-BACKUP-2026-12- OTHER.NME" + std::string(15, ' '));
}

// Host names in UTF-8 show a character to a cell, as the code page has it or as its stand-in, and are cut
// by characters, not bytes.
TEST_F(EditorScreenTest, DisplayNamesShowTheirCharacters) {
  Compare();
  run.DisplayName1 = "Z\xC3\xBCRICH.NME";             // zürich.nme as start-up upper-cases it
  run.DisplayName2 = "\xE4\xB8\xAD\xE6\x96\x87.NME";  // two Han characters
  screen.DrawEditorFrame();
  EXPECT_EQ(Cells(6, 30, 41), "Z\x81RICH.NME  ");
  EXPECT_EQ(Cells(6, 55, 62), "??.NME  ");

  std::string umlauts;
  // Thirty characters but 60 bytes: a cut after 24 bytes would leave only 12 characters on the
  // screen.
  for (int i = 0; i < 30; ++i) umlauts += "\xC3\xBC";
  run.DisplayName1 = umlauts;
  run.DisplayName2 = umlauts;
  screen.DrawEditorFrame();
  EXPECT_EQ(Cells(6, 30, 54), std::string(24, '\x81') + " ");
  EXPECT_EQ(Cells(6, 55, 78), std::string(24, '\x81'));
  EXPECT_EQ(Cells(6, 79, 80), std::string(2, '\0')) << "the frame's column is left alone";
}

// Commands on entries that only the table can hold: loading always clears the 11th character.
TEST_F(EditorScreenTest, CopyMovesTenCharactersAndKeepsTheEleventhOfTheReceivingHalf) {
  Compare();
  Highest(2);
  Put(1, std::string("ABCDEFGHIJx") + std::string("KLMNOPQRSTy"));
  Put(2, std::string("ABCDEFGHIJx") + std::string("KLMNOPQRSTy"));
  // Tab makes column 2 active for both copies. Left copies the second half of channel 1 into the
  // first; Right copies the first half of channel 2 into the second. Each flag checked below holds
  // the number of the half that received.
  Press({keys::Tab, keys::Left, keys::Down, keys::Right, keys::Escape});
  editor.RunEditor();
  EXPECT_EQ(Entry(1), std::string("KLMNOPQRSTx") + std::string("KLMNOPQRSTy"));
  EXPECT_EQ(Entry(2), std::string("ABCDEFGHIJx") + std::string("ABCDEFGHIJy"));
  EXPECT_EQ(run.ChangeFlags[1], 1) << "the direction is the key's, not the active column's";
  EXPECT_EQ(run.ChangeFlags[2], 2);
  EXPECT_TRUE(state.AbortRequested);
  EXPECT_FALSE(state.ExitRequested);
}

TEST_F(EditorScreenTest, UpAndDownRedrawOnlyTheTwoRowsConcernedFromTheTable) {
  Highest(20);
  for (int channel = 1; channel <= 20; ++channel) Put(channel, "OLD", "");
  // The cursor goes from 1 to 2, 3 and back to 2.
  Press({keys::Down, keys::Down, keys::Up, keys::Escape});
  // Before each of the three moves: scribble over the list and rename every channel in the table.
  // Each wait for a key comes right after the screen was shown: the count of shows numbers the keys.
  front.beforeWait = [&](std::optional<double>) {
    const int present = front.Presents();
    // The fourth wait is the one for Escape. Scribbling there would destroy the rows that are
    // checked afterwards.
    if (present > 3) return;
    for (int row = 8; row <= 22; ++row) Scribble(row, 13, 41);
    for (int channel = 1; channel <= 20; ++channel) Put(channel, "NEW" + std::to_string(present), "");
  };
  editor.RunEditor();
  // Up from 3 to 2 redrew the rows of 3 and 2 with what the table held before the last key.
  EXPECT_EQ(Cells(9, 13, 41), std::string("    2:") + std::string(11, ' ') + " NEW3" + std::string(6, '\0') + " ");
  EXPECT_EQ(Cells(10, 13, 41), std::string("    3:") + std::string(11, ' ') + " NEW3" + std::string(6, '\0') + " ");
  EXPECT_EQ(Attrs(9, 30, 41), std::string(12, 'C'));
  EXPECT_EQ(Attrs(10, 30, 41), std::string(12, 'L'));
  // Row 8 was redrawn by the first move, but the later scribbles covered it again, so it must show
  // x like the rows that no move touched.
  for (int row : {8, 11, 22}) EXPECT_EQ(Cells(row, 13, 41), std::string(29, 'x')) << row;
}

TEST_F(EditorScreenTest, LeavingThePageRedrawsItWhole) {
  Highest(20);
  Press({keys::PageDown, keys::Up, keys::Escape});  // 16, then 15 on the first page
  front.beforeWait = [&](std::optional<double>) {
    // The second wait follows the drawing of page 16, so the scribble sits between PageDown and
    // Up.
    if (front.Presents() == 2)
      for (int row = 8; row <= 22; ++row) Scribble(row, 13, 41);
  };
  editor.RunEditor();
  EXPECT_EQ(state.CurrentChannel, 15);
  EXPECT_EQ(state.PageTop, 1);
  for (int row = 8; row <= 22; ++row)
    EXPECT_EQ(Cells(row, 13, 17), (row < 17 ? "    " : "   ") + std::to_string(row - 7));
  EXPECT_EQ(Attrs(22, 30, 41), std::string(12, 'C'));
}

TEST_F(EditorScreenTest, AChannelAboveTheTableEndsTheRunBeforeAnyFlagIsSet) {
  Highest(6150);  // unnamed records beyond 6144
  // End goes to the highest channel, whose page starts at 6136. Channels up to 6144 are within the
  // table, so 6145 is the first element to fail.
  Press({keys::End});
  try {
    editor.RunEditor();
    FAIL() << "the run went on";
  } catch (const ExitTaken& taken) {
    EXPECT_EQ(taken.exit, "ErrorReport");
  }
  EXPECT_EQ(table.CurrentElement(), 6145);
  // ASSERT stops at the first flag that is set, instead of reporting one failure for each.
  for (std::int16_t flag : run.ChangeFlags) ASSERT_EQ(flag, 0);
}

}  // namespace
}  // namespace tolvex::testing
