/*
 * Runs the console against a simulated PC and reads back cells, attributes, cursor, ticks and the
 * shared screen state. Each test builds its own machine, so colours, keys and clock time never
 * carry over from one case to the next. Calls go through the console to the PC and its virtual
 * front, whose clock and key presses the tests control, which lets a long pause be checked without
 * waiting for it. Expected values are worked out in the tests or listed in tables, apart from the
 * console's own attribute function, which has a table of its own and is then reused for the colour
 * checks.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/host/host_files.h"
#include "platform/pc/keystroke.h"
#include "platform/pc/pc.h"
#include "platform/virtual/virtual_front.h"
#include "support/key_printers.h"
#include "support/screen_text.h"

namespace tolvex::screen {

// This stands outside the unnamed namespace because googletest finds it by argument-dependent
// lookup in the namespace of ColourPair, and that lookup does not reach into an unnamed namespace.
void PrintTo(const ColourPair& pair, std::ostream* out) { *out << pair.foreground << " on " << pair.background; }

namespace {

using platform::Keystroke;

// Keep the members in this order. They are constructed as declared, and pc is built from front and
// host, then console from pc and state.
struct Machine {
  explicit Machine(int rows = 25, bool colour = true, double timeOfDay = 12 * 3600.0)
      : front(rows, colour, timeOfDay), pc(front, host), console(pc, state) {}
  platform::VirtualFront front;
  platform::PosixFileSystem host;
  platform::Pc pc;
  ScreenState state;
  Console console;

  const platform::TextScreen& Screen() const { return pc.Screen(); }
  // Raw characters of columns first..last of a row.
  std::string Cells(int row, int first = 1, int last = platform::kColumns) const {
    return testing::Cells(Screen(), row, first, last);
  }
};

using testing::Repeat;

// ---- MakeAttribute ----------------------------------------------------------------------------------

struct AttributeCase {
  std::int16_t foreground, background;
  std::uint16_t attribute;
};
void PrintTo(const AttributeCase& c, std::ostream* out) { *out << c.foreground << " on " << c.background; }

class MakeAttributeTest : public ::testing::TestWithParam<AttributeCase> {};

// Foreground 30 is 16 + 14: the 16 turns into the blink bit 0x80 and 14 stays the colour. On
// background 1 that gives 0x80 + 0x10 + 0x0E = 0x9E.
TEST_P(MakeAttributeTest, GivesBackgroundTimesSixteenPlusForegroundWithBlink) {
  const auto& c = GetParam();
  EXPECT_EQ(MakeAttribute(c.foreground, c.background), c.attribute);
}

INSTANTIATE_TEST_SUITE_P(Pairs, MakeAttributeTest,
                         ::testing::Values(AttributeCase{14, 1, 0x1E}, AttributeCase{0, 7, 0x70},
                                           AttributeCase{4, 7, 0x74}, AttributeCase{30, 1, 0x9E},
                                           AttributeCase{16, 0, 0x80}, AttributeCase{31, 0, 0x8F},
                                           AttributeCase{15, 0, 0x0F},
                                           // Nothing is masked: a large background reaches past bit 7.
                                           AttributeCase{7, 8, 0x87}, AttributeCase{7, 16, 0x107},
                                           AttributeCase{31, 15, 0x17F}));

// ---- SetColours --------------------------------------------------------------------------------------

struct ColourCase {
  // The pair asked for comes first, then what it must become on a monochrome display and on a
  // colour one. For example, 20 on 3 becomes 31 on 0 in monochrome but is kept in colour.
  std::int16_t foreground, background;
  std::int16_t monoForeground, monoBackground;
  std::int16_t colourForeground, colourBackground;
};
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.foreground << " on " << c.background; }

class SetColoursTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SetColoursTest, MapsForTheDisplayAndMakesThePairCurrent) {
  const auto& c = GetParam();
  for (const bool colour : {false, true}) {
    SCOPED_TRACE(colour ? "colour display" : "monochrome display");
    // A new machine for each display keeps the first pass's pair and adapter flag out of the
    // second.
    Machine m(25, colour);
    m.console.SetColours({c.foreground, c.background});
    const std::int16_t fore = colour ? c.colourForeground : c.monoForeground;
    const std::int16_t back = colour ? c.colourBackground : c.monoBackground;
    EXPECT_EQ((ColourPair{m.state.WorkForeground, m.state.WorkBackground}), (ColourPair{fore, back}));
    EXPECT_EQ(m.state.AdapterSet != 0, colour);
    // MakeAttribute can reach past bit 7, as 7 on 16 gives 0x107, so only its low byte is compared
    // with the attribute used for printing.
    EXPECT_EQ(testing::PrintingAttribute(m.Screen()), MakeAttribute(fore, back) & 0xFF);
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, SetColoursTest,
                         ::testing::Values(ColourCase{7, 0, 7, 0, 11, 1}, ColourCase{15, 0, 15, 0, 14, 1},
                                           ColourCase{15, 7, 0, 7, 14, 7}, ColourCase{3, 7, 0, 7, 3, 7},
                                           ColourCase{31, 0, 31, 0, 30, 1}, ColourCase{20, 3, 31, 0, 20, 3},
                                           ColourCase{9, 6, 15, 0, 9, 6}, ColourCase{0, 0, 7, 0, 0, 1}));

TEST(QueryVideoTest, ReportsTheDisplayOfOurPc) {
  Machine colour(43, true);
  const VideoInfo c = colour.console.QueryVideo();
  // Mode 3 is the PC's 80-column colour text mode, and mode 7 below is its monochrome one. The row
  // count is separate from the mode, so 43 rows still report mode 3.
  EXPECT_EQ(c.mode, 3);
  EXPECT_EQ(c.columns, 80);
  EXPECT_EQ(c.rows, 43);
  EXPECT_NE(c.adapterSet, 0);
  EXPECT_EQ(colour.state.AdapterSet, c.adapterSet);

  Machine mono(25, false);
  const VideoInfo n = mono.console.QueryVideo();
  EXPECT_EQ(n.mode, 7);
  EXPECT_EQ(n.rows, 25);
  EXPECT_EQ(n.adapterSet, 0);
}

// ---- ShowCentred -------------------------------------------------------------------------------------

struct CentredCase {
  int length;
  int firstColumn, lastColumn;  // lastColumn < firstColumn: nothing printed
};
void PrintTo(const CentredCase& c, std::ostream* out) { *out << "a text of " << c.length << " characters"; }

class ShowCentredTest : public ::testing::TestWithParam<CentredCase> {};

// The first column is 40 minus half the shown length, rounded down. 75 characters start at 40 - 37
// = 3 and end at 77, while 90 are first cut to 76 and start at 2.
TEST_P(ShowCentredTest, CutsTo76AndCentresAboutColumn40OnTheCursorRow) {
  const auto& c = GetParam();
  Machine m;
  m.console.ClearScreen();
  std::string text;
  for (int i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
  const std::size_t shown = std::min<std::size_t>(text.size(), 76);
  // Column 70 is deliberately far from any centred start: the text must keep the cursor's row but
  // ignore its column.
  m.console.Locate(7, 70);
  m.console.ShowCentred(text);

  EXPECT_EQ(m.state.MessageText, text.substr(0, shown));
  // An empty text has its last column one before its first, so this gives 39 - 40 + 1 = 0 and the
  // cursor is expected to stay at column 40.
  const int printed = c.lastColumn - c.firstColumn + 1;
  EXPECT_EQ(m.Cells(7, 1, 80),
            Repeat(c.firstColumn - 1, ' ') + text.substr(0, shown) + Repeat(80 - c.firstColumn + 1 - printed, ' '));
  EXPECT_EQ(m.Screen().CursorRow(), 7);
  EXPECT_EQ(m.Screen().CursorColumn(), c.firstColumn + printed);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShowCentredTest,
                         ::testing::Values(CentredCase{90, 2, 77}, CentredCase{77, 2, 77}, CentredCase{76, 2, 77},
                                           CentredCase{75, 3, 77}, CentredCase{74, 3, 76}, CentredCase{2, 39, 40},
                                           CentredCase{1, 40, 40}, CentredCase{0, 40, 39}));

// ---- DrawFrame ---------------------------------------------------------------------------------------

struct FrameCase {
  int rows;
  std::array<std::string, 3> titles;
  // Title n stands on row n + 1, and the separator goes right below the last title that is not
  // empty, even when earlier ones are. "Bottom" alone as third title is on row 4, so the separator
  // is on row 5.
  int separatorRow;  // 0: none
};
void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << c.rows << " rows, the separator on row " << c.separatorRow;
}

class DrawFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(DrawFrameTest, DrawsBorderTitlesAndSeparatorUnderTheLastTitle) {
  const auto& c = GetParam();
  Machine m(c.rows, true);
  m.console.DrawFrame(c.titles);

  EXPECT_EQ(m.state.ScreenRows, c.rows);
  EXPECT_EQ(testing::TextWindow(m.Screen()), (testing::WindowRows{1, c.rows}));
  // The frame is 79 columns wide, two corners and 77 cells between them, which leaves column 80
  // blank.
  EXPECT_EQ(m.Cells(1), "\xC9" + Repeat(77, 205) + "\xBB ");
  EXPECT_EQ(m.Cells(c.rows), "\xC8" + Repeat(77, 205) + "\xBC ");
  for (int row = 2; row < c.rows; ++row) {
    SCOPED_TRACE(row);
    const int title = row - 1;  // title line shown on this row, 1..3
    std::string inside = Repeat(77, ' ');
    if (title <= 3 && !c.titles[static_cast<std::size_t>(title - 1)].empty()) {
      const std::string& t = c.titles[static_cast<std::size_t>(title - 1)];
      // Index 0 of inside is screen column 2, hence the extra 2. "TOLVEX" goes to index 40 - 3 - 2
      // = 35, which is column 37.
      inside.replace(static_cast<std::size_t>(40 - static_cast<int>(t.size() / 2) - 2), t.size(), t);
    }
    if (row == c.separatorRow) EXPECT_EQ(m.Cells(row), "\xCC" + Repeat(77, 205) + "\xB9 ");
    else EXPECT_EQ(m.Cells(row), "\xBA" + inside + "\xBA ");
  }
  // The mapped normal pair everywhere: 11 on 1 on a colour display.
  EXPECT_EQ(m.Screen().Attribute(c.rows, 40), 0x1B);
  EXPECT_EQ(m.Screen().Attribute(2, 2), 0x1B);
}

INSTANTIATE_TEST_SUITE_P(Titles, DrawFrameTest,
                         ::testing::Values(FrameCase{25, {"TOLVEX", "Second line", "Third"}, 5},
                                           FrameCase{25, {"", "Only two", ""}, 4}, FrameCase{25, {"One", "", ""}, 3},
                                           FrameCase{25, {"", "", ""}, 0}, FrameCase{43, {"A", "B", ""}, 4},
                                           FrameCase{50, {"", "", "Bottom"}, 5}));

// ---- ClearRows ---------------------------------------------------------------------------------------

TEST(ClearRowsTest, BlanksInsideTheFrameOnlyAndNothingWhenFirstIsAfterLast) {
  Machine m;
  m.console.DrawFrame({"Title", "", ""});
  m.console.Locate(10, 2);
  // 79 characters from column 2 run over the right border in column 79 and the spare column 80, so
  // the cells that clearing leaves alone can be told from the ones it blanks.
  m.console.Print(Repeat(79, 'x'));
  m.console.Locate(11, 2);
  m.console.Print(Repeat(79, 'y'));
  // A pair unlike the frame's shows which cells are rewritten: cleared ones turn to 4 * 16 + 15 =
  // 0x4F, while the border in column 1 keeps 0x1B.
  m.console.SetColoursDirect({15, 4});

  // With the first row after the last, the call must change nothing, not swap the two rows.
  m.console.ClearRows(11, 10);
  EXPECT_EQ(m.Cells(10), "\xBA" + Repeat(79, 'x'));
  EXPECT_EQ(m.Cells(11), "\xBA" + Repeat(79, 'y'));

  m.console.ClearRows(10, 11);
  EXPECT_EQ(m.Cells(10), "\xBA" + Repeat(77, ' ') + "xx");
  EXPECT_EQ(m.Cells(11), "\xBA" + Repeat(77, ' ') + "yy");
  EXPECT_EQ(m.Screen().Attribute(11, 2), 0x4F);
  EXPECT_EQ(m.Screen().Attribute(11, 1), 0x1B);
}

// ---- PauseSeconds ------------------------------------------------------------------------------------

// The pause as the tenths counting defines it, tick by tick: the tick count at which it ends.
std::uint32_t TickAfterTenthsChanges(std::uint32_t tick, int changes) {
  auto tenths = [](std::uint32_t t) {
    // The tenths since midnight are rounded to the nearest whole and wrap at 1000, that is every
    // 100 seconds.
    return std::llround(static_cast<double>(t) / platform::Pc::kTicksPerSecond * 10.0) % 1000;
  };
  auto value = tenths(tick);
  while (changes > 0) {
    tick = (tick + 1) % platform::Pc::kTicksPerDay;
    // Any different value counts as one change, so the wrap from 999 to 0 and the return to tick 0
    // at midnight need no special case. A test for a larger value would miss both.
    if (tenths(tick) != value) {
      value = tenths(tick);
      --changes;
    }
  }
  return tick;
}

struct PauseCase {
  double timeOfDay;
  std::int16_t seconds;
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.seconds << " s at " << c.timeOfDay << " s"; }

class PauseSecondsTest : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseSecondsTest, LastsTenChangesOfTheTenthsPerSecondInOneWait) {
  const auto& c = GetParam();
  Machine m(25, true, c.timeOfDay);
  // Read before the pause, because the expected end is counted from this tick.
  const std::uint32_t start = m.pc.Ticks();
  const int presentsBefore = m.front.Presents();
  m.console.PauseSeconds(c.seconds);
  EXPECT_EQ(m.pc.Ticks(), TickAfterTenthsChanges(start, c.seconds * 10));
  // A pause may begin partway through a tenth, and its first change then comes early, so the
  // elapsed time can differ from the whole seconds by about a tenth.
  EXPECT_NEAR(m.front.Now(), c.seconds, 0.11);
  // However long the pause, the screen is presented once: 1000 seconds add one present, just as
  // one second does.
  EXPECT_EQ(m.front.Presents() - presentsBefore, 1);
}

INSTANTIATE_TEST_SUITE_P(Clock, PauseSecondsTest,
                         ::testing::Values(PauseCase{12 * 3600.0, 5}, PauseCase{12 * 3600.0, 1},
                                           PauseCase{37.33, 2},      // the tenths wrap at 100 s
                                           PauseCase{86399.5, 5},    // across midnight
                                           PauseCase{86399.97, 15},  // on the last tick of the day
                                           PauseCase{3 * 3600.0, 1000}));

TEST(PauseSecondsKeyTest, AKeyEndsThePauseAtOnceAndIsConsumed) {
  Machine m;
  m.front.Press(Keystroke{'a', 30}, 2.0);
  m.front.Press(Keystroke{'b', 48}, 0.5);
  // The pause must stop at 2.0 seconds, when the first key arrives, and take only that key. The
  // second one is still there for ReadKey.
  m.console.PauseSeconds(5);
  EXPECT_DOUBLE_EQ(m.front.Now(), 2.0);
  EXPECT_EQ(m.pc.ReadKey(), (Keystroke{'b', 48}));
}

TEST(PauseSecondsKeyTest, ZeroOrLessReturnsAtOnceAndLeavesKeysAlone) {
  for (const std::int16_t seconds : {std::int16_t{0}, std::int16_t{-3}}) {
    Machine m;
    // The key is already waiting when the pause is called. With 0 or -3 seconds it must neither be
    // consumed nor let the clock move.
    m.front.Press(Keystroke{'a', 30}, 0, /*typedAhead=*/true);
    m.console.PauseSeconds(seconds);
    EXPECT_EQ(m.front.Now(), 0.0);
    EXPECT_EQ(m.pc.ReadKey(), (Keystroke{'a', 30}));
  }
}

}  // namespace
}  // namespace tolvex::screen
