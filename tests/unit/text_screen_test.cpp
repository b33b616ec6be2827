/*
 * Checks the PC's text screen by itself, then keys, clock and tones through a Pc that runs on a
 * scripted front. The screen tests print or store cells and read back display memory, cursor,
 * window and changed rows. The Pc tests first queue keys on the front, then read or wait through
 * the Pc, and see from the front's own clock how much time that took. That clock is simulated, so
 * exact times can be compared. Keys have to be queued before they are read, since a read with an
 * empty script throws.
 */
#include "platform/pc/text_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/host/host_files.h"
#include "platform/pc/keystroke.h"
#include "platform/pc/pc.h"
#include "platform/virtual/virtual_front.h"
#include "support/pc_keys.h"
#include "support/screen_text.h"

namespace tolvex::platform {
namespace {

// The defaults take in the whole row, so a comparison without columns also catches stray
// characters further right.
std::string Cells(const TextScreen& screen, int row, int first = 1, int last = kColumns) {
  return testing::Cells(screen, row, first, last);
}

using testing::Repeat;
namespace keys = testing::keys;

// ---- TextScreen --------------------------------------------------------------------------------------

TEST(TextScreenTest, StoreCellKeepsToDisplayMemory) {
  // A cell is two bytes, character then attribute, so the last one that fits starts at
  // kDisplayBytes - 2.
  TextScreen screen;
  EXPECT_TRUE(screen.StoreCell(kDisplayBytes - 2, 'z', 0x1E));
  EXPECT_EQ(screen.Memory()[kDisplayBytes - 2], 'z');
  EXPECT_EQ(screen.Memory()[kDisplayBytes - 1], 0x1E);
  const std::vector<std::uint8_t> before(screen.Memory().begin(), screen.Memory().end());
  // At kDisplayBytes - 1 the attribute would fall outside memory. The two largest offsets would
  // pass a check that adds 1 or 2 to the offset first, because the sum wraps round to 0.
  for (const std::size_t offset : {kDisplayBytes - 1, kDisplayBytes, std::numeric_limits<std::size_t>::max(),
                                   std::numeric_limits<std::size_t>::max() - 1}) {
    EXPECT_FALSE(screen.StoreCell(offset, 'q', 0x70)) << offset;
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.Memory().begin(), screen.Memory().end()));
}

TEST(TextScreenTest, SizeIsClampedToDisplayMemory) {
  EXPECT_EQ(TextScreen(200).Rows(), kMaxRows);
  EXPECT_EQ(TextScreen(0).Rows(), 1);
  EXPECT_EQ(TextScreen(50).Rows(), 50);
}

TEST(TextScreenTest, ColoursAreMaskedIntoTheAttribute) {
  struct Case {
    int foreground, background;
    std::uint8_t attribute;
  };
  // The low four bits of the foreground go to bits 0-3, its bit 4 to bit 7, and the low three bits
  // of the background to bits 4-6. So 39 on 9 keeps 7 and 1, giving 0x17, and 16 on 0 gives 0x80.
  for (const auto& c : {Case{7, 0, 0x07}, Case{14, 1, 0x1E}, Case{16, 0, 0x80}, Case{31, 7, 0xFF}, Case{39, 9, 0x17},
                        Case{-1, -1, 0xFF}}) {
    TextScreen screen;
    screen.SetColours(c.foreground, c.background);
    EXPECT_EQ(testing::PrintingAttribute(screen), c.attribute) << c.foreground << " on " << c.background;
  }
}

TEST(TextScreenTest, PrintWrapsAtColumn80AndScrollsOnlyTheWindow) {
  TextScreen screen;
  screen.Clear();
  screen.SetCursor(1, 1);
  screen.Print("top");
  screen.SetCursor(25, 1);
  screen.Print("bottom");
  screen.SetWindow(5, 7);
  screen.SetCursor(5, 1);
  screen.Print("five", true);
  screen.Print("six", true);
  screen.SetColours(15, 1);
  screen.SetCursor(7, 79);
  screen.Print("ABC");  // C goes past column 80: the window scrolls
  EXPECT_EQ(screen.CursorRow(), 7);
  EXPECT_EQ(screen.CursorColumn(), 2);
  // "five" has left through the top of the window, "six" has moved from row 6 to row 5 and "AB"
  // from row 7 to row 6. Rows 1 and 25 lie outside the window and keep their text.
  EXPECT_EQ(Cells(screen, 5, 1, 4), "six ");
  EXPECT_EQ(Cells(screen, 6, 79, 80), "AB");
  EXPECT_EQ(Cells(screen, 7), "C" + Repeat(79, ' '));
  EXPECT_EQ(screen.Attribute(7, 2), 0x1F);  // the new row blanked in the current colours
  EXPECT_EQ(Cells(screen, 1, 1, 3), "top");
  EXPECT_EQ(Cells(screen, 25, 1, 6), "bottom");
}

TEST(TextScreenTest, PrintOffTheScreenStoresNothing) {
  TextScreen screen;
  const std::vector<std::uint8_t> before(screen.Memory().begin(), screen.Memory().end());
  screen.SetCursor(256, 5);
  screen.Print("x");
  screen.SetCursor(0, 5);
  screen.Print("y");
  // Three characters from column -4 end at column -2, so none of them reaches column 1.
  screen.SetCursor(3, -4);
  screen.Print("abc");
  EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.Memory().begin(), screen.Memory().end()));
}

TEST(TextScreenTest, ClearBlanksTheWindowAndHomesTheCursor) {
  TextScreen screen;
  screen.SetColours(7, 0);
  screen.Clear();
  screen.SetWindow(3, 4);
  screen.SetColours(14, 1);
  screen.Clear();
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 1);
  // Rows 2 and 5 border the window on either side and must keep the colours of the first Clear.
  EXPECT_EQ(screen.Attribute(2, 80), 0x07);
  EXPECT_EQ(screen.Attribute(3, 1), 0x1E);
  EXPECT_EQ(screen.Attribute(4, 80), 0x1E);
  EXPECT_EQ(screen.Attribute(5, 1), 0x07);
}

TEST(TextScreenTest, WindowIsClampedToTheScreen) {
  TextScreen screen;
  screen.SetWindow(0, 200);
  EXPECT_EQ(testing::TextWindow(screen), (testing::WindowRows{1, 25}));
  // A bottom above the top is raised to it, so a window has at least one row.
  screen.SetWindow(10, 5);
  EXPECT_EQ(testing::TextWindow(screen), (testing::WindowRows{10, 10}));
}

TEST(TextScreenTest, CursorIsSeenOnlyWhenOnVisibleAndOnTheScreen) {
  struct Case {
    bool on;
    std::uint16_t shape;
    int row, column;
    bool seen;
  };
  // Each unseen case breaks just one condition: switched off, a shape that does not show, or a
  // position one step off the screen.
  for (const auto& c :
       {Case{true, 0x0607, 25, 80, true}, Case{false, 0x0607, 1, 1, false}, Case{true, 0x2000, 1, 1, false},
        Case{true, 0x1600, 1, 1, false}, Case{true, 0x0B0C, 1, 1, true}, Case{true, 0x0607, 26, 1, false},
        Case{true, 0x0607, 1, 81, false}, Case{true, 0x0607, 0, 1, false}}) {
    TextScreen screen;
    screen.SetCursorOn(c.on);
    screen.SetCursorShape(c.shape);
    screen.SetCursor(c.row, c.column);
    EXPECT_EQ(screen.CursorSeen(), c.seen) << c.shape << " at " << c.row << "," << c.column;
  }
}

TEST(TextScreenTest, ChangedRowsAreReportedOnce) {
  TextScreen screen;
  // Drops whatever marks a new screen starts with, so that only the stores below are counted.
  screen.TakeChangedRows();
  screen.StoreCell(2 * 160 + 10, 'x', 0x07);  // row 3
  screen.StoreCell(69 * 160, 'y', 0x07);      // row 70
  screen.StoreCell(2 * 160 + 12, 0, 0x07);    // unchanged cell: no mark
  const auto rows = screen.TakeChangedRows();
  // One bit for each row, 64 to a word: row 3 is bit 2 of the first word, row 70 is bit 69 - 64 =
  // 5 of the second. Row 70 is marked although the screen shows 25 rows.
  EXPECT_EQ(rows[0], std::uint64_t{1} << 2);
  EXPECT_EQ(rows[1], std::uint64_t{1} << 5);
  EXPECT_EQ(screen.TakeChangedRows(), (std::array<std::uint64_t, 2>{}));
}

// ---- VirtualFront through the Pc ---------------------------------------------------------------------

struct Machine {
  explicit Machine(int rows = 25, bool colour = true, double timeOfDay = 12 * 3600.0)
      : front(rows, colour, timeOfDay), pc(front, host) {}
  // The front and the host must stay declared ahead of pc, which is built from them: members are
  // initialised in the order of declaration.
  VirtualFront front;
  PosixFileSystem host;
  Pc pc;
};

TEST(VirtualFrontTest, KeysArriveTheirDelayAfterThePreviousKeyWasTaken) {
  Machine m;
  m.front.Press(Keystroke{'a', 30}, 2.0);
  m.front.Press(Keystroke{'b', 48}, 0.5);
  EXPECT_FALSE(m.pc.KeyWaiting());
  EXPECT_EQ(m.pc.ReadKey(), (Keystroke{'a', 30}));
  EXPECT_DOUBLE_EQ(m.front.Now(), 2.0);
  EXPECT_FALSE(m.pc.WaitTicks(1));  // 1 tick, less than the half second until b
  EXPECT_EQ(m.pc.ReadKey(), (Keystroke{'b', 48}));
  // The half second runs from the taking of a at 2.0. The tick waited in between is part of it and
  // not added to it.
  EXPECT_DOUBLE_EQ(m.front.Now(), 2.5);
  EXPECT_EQ(m.front.KeysLeft(), 0u);
  EXPECT_THROW(m.pc.ReadKey(), ScriptExhausted);
}

TEST(VirtualFrontTest, TypedAheadKeysWaitAtTheNextLook) {
  Machine m;
  m.front.Press(Keystroke{'a', 30}, 0, /*typedAhead=*/true);
  m.front.Press(Keystroke{'b', 48}, 0, /*typedAhead=*/true);
  m.front.Press(Keystroke{'c', 46}, 1.0);
  EXPECT_TRUE(m.pc.KeyWaiting());
  EXPECT_EQ(m.pc.ReadKey(), (Keystroke{'a', 30}));
  EXPECT_EQ(m.pc.ReadKey(), (Keystroke{'b', 48}));
  // c was not typed ahead and is due a second after b was taken, so it is not waiting yet. Looking
  // does not move the clock.
  EXPECT_FALSE(m.pc.KeyWaiting());
  EXPECT_EQ(m.front.Now(), 0.0);
}

TEST(VirtualFrontTest, WaitTicksMovesTheTickCountOnExactlyOrStopsAtAKey) {
  // The last start is 0.03 s before midnight, less than a tick, so the count passes the end of the
  // day and begins again from 0, hence the modulo.
  for (const double timeOfDay : {12 * 3600.0, 0.0, 86399.97}) {
    Machine m(25, true, timeOfDay);
    const std::uint32_t start = m.pc.Ticks();
    EXPECT_FALSE(m.pc.WaitTicks(91));
    EXPECT_EQ(m.pc.Ticks(), (start + 91) % Pc::kTicksPerDay) << timeOfDay;
  }
  Machine m;
  m.front.Press(Keystroke{'a', 30}, 1.0);
  EXPECT_TRUE(m.pc.WaitTicks(91));
  EXPECT_DOUBLE_EQ(m.front.Now(), 1.0);
}

TEST(VirtualFrontTest, TheClockCountsWholeTicks) {
  Machine m(25, true, 100.0);
  // The product is 1820.65, and the part tick is dropped, not rounded up.
  EXPECT_EQ(m.pc.Ticks(), 1820u);  // 100 s at 18.2065 ticks a second
}

TEST(VirtualFrontTest, TonesHangUpsAndTypedText) {
  Machine m;
  m.front.Type("aB\r", 1.0);
  EXPECT_EQ(m.pc.ReadKey(), (Keystroke{'a', 30}));
  EXPECT_EQ(m.pc.ReadKey(), (Keystroke{'B', 48}));
  EXPECT_EQ(m.pc.ReadKey(), keys::Enter);
  // The delay given to Type comes once, before the first key; the rest follow at the same moment.
  EXPECT_DOUBLE_EQ(m.front.Now(), 1.0);
  m.pc.Tone(440, 2);
  EXPECT_EQ(m.front.Tones(), (std::vector<VirtualFront::ToneRecord>{{440, 2, 1.0}}));
  m.front.HangUpAtNextWait(15);
  try {
    m.pc.ReadKey();
    // Reached only if ReadKey returns, since the hang-up arrives as an exception carrying the
    // signal.
    ADD_FAILURE() << "no hang-up";
  } catch (const HostTermination& termination) {
    EXPECT_EQ(termination.signal, 15);
  }
}

TEST(VirtualFrontTest, RowTextShowsGlyphsAndRowAttributesHex) {
  TextScreen screen;
  screen.StoreCell(0, 201, 0x1E);
  screen.StoreCell(2, 'A', 0x70);
  EXPECT_EQ(testing::RowText(screen, 1), "\u2554A" + Repeat(78, ' '));
  // Two hex digits for each cell; the third cell was never stored to and shows the 07 a new screen
  // has.
  EXPECT_EQ(testing::RowAttributes(screen, 1, 1, 3), "1E7007");
  const std::string all = testing::ScreenText(screen);
  // The lengths are in bytes: the corner glyph takes three in UTF-8, so the row's own size is used
  // and not 80.
  EXPECT_EQ(all.substr(0, testing::RowText(screen, 1).size() + 1), testing::RowText(screen, 1) + "\n");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 25);
}

}  // namespace
}  // namespace tolvex::platform
