/*
 * Scripts keystrokes into a virtual front, calls KeyInput and checks the answer, the screen cells,
 * the cursor and the tones. Each test builds its own Machine, which joins the front, the PC, the
 * console and the input under test, so no state passes from one test to the next. Keys are queued
 * before the call, because the call takes them from the front until it has its answer. The front
 * also records the cursor at each showing of the screen, since its state during a wait can't be
 * read once the call has returned.
 */
#include "screen/keyboard_input.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_files.h"
#include "platform/pc/keystroke.h"
#include "platform/pc/pc.h"
#include "platform/virtual/virtual_front.h"
#include "support/pc_keys.h"
#include "support/screen_text.h"

namespace tolvex::screen {
namespace {

using platform::Keystroke;
namespace keys = testing::keys;

// The virtual front, noting the cursor each time the screen is shown before a wait for a key.
class CursorWatchingFront final : public platform::Front {
 public:
  struct Seen {
    bool visible;
    int row, column;
  };
  platform::VirtualFront inner;
  std::vector<Seen> cursors;

  // The values are copied before the call is passed on, because the same screen goes on changing
  // and the cursor may be hidden again by the time a test looks.
  void Present(const platform::TextScreen& screen) override {
    cursors.push_back({screen.CursorSeen(), screen.CursorRow(), screen.CursorColumn()});
    inner.Present(screen);
  }
  void Poll(platform::Keyboard& keyboard) override { inner.Poll(keyboard); }
  void Wait(platform::Keyboard& keyboard, std::optional<double> until) override { inner.Wait(keyboard, until); }
  double Monotonic() override { return inner.Monotonic(); }
  double TimeOfDayAtStart() override { return inner.TimeOfDayAtStart(); }
  void Tone(int hertz, int ticks) override { inner.Tone(hertz, ticks); }
  bool ColourDisplay() override { return inner.ColourDisplay(); }
  int Rows() override { return inner.Rows(); }
};

struct Machine {
  // Members are built in the order of their declarations, and each constructor is handed members
  // declared above its own: pc gets front and host, console gets pc and state, input gets pc,
  // console and state. Moving one above what it depends on would hand it an object not yet built.
  Machine() : pc(front, host), console(pc, state), input(pc, console, state) { console.ClearScreen(); }
  CursorWatchingFront front;
  platform::PosixFileSystem host;
  platform::Pc pc;
  ScreenState state;
  Console console;
  KeyInput input;

  const platform::TextScreen& Screen() const { return pc.Screen(); }
  std::string Cells(int row, int first, int last) const { return testing::Cells(Screen(), row, first, last); }
  void Script(const std::vector<Keystroke>& keystrokes) {
    for (const auto& key : keystrokes) front.inner.Press(key);
  }
};

// Keystrokes for typed text and named keys, in order.
struct Keys {
  std::vector<Keystroke> list;
  // Returns the object itself, so text and named keys chain in one expression. Where char is
  // signed, the byte 0xC8 would read as -56; the cast makes it 200.
  Keys& operator()(std::string_view text) {
    for (char c : text) list.push_back(platform::KeystrokeForCharacter(static_cast<std::uint8_t>(c)));
    return *this;
  }
  Keys& operator()(Keystroke key) {
    list.push_back(key);
    return *this;
  }
};

// A field picture with '.' standing for the filler.
std::string Field(std::string picture) {
  // Every '.' becomes the filler, so a picture can't stand for a field that holds a typed point.
  for (char& c : picture)
    if (c == '.') c = static_cast<char>(kFieldFiller);
  return picture;
}

// ---- EditField ---------------------------------------------------------------------------------------

struct EditCase {
  const char* name;
  std::int16_t width;
  std::vector<Keystroke> keys;
  // What EditField returns, which can differ from what the field shows: after A, B and ESC the
  // cells still read AB, but the text is given up.
  std::string text;
  bool cancelled;
  std::string field;  // the field's cells afterwards, '.' for the filler
  int cursorOffset;   // the cursor's column afterwards, from the field's first column
  int beeps;
};
// GoogleTest finds this by argument lookup and prints the name for a failing case; without it the
// struct would come out as raw bytes.
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class EditFieldTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditFieldTest, FollowsTheKeys) {
  const auto& c = GetParam();
  constexpr int kRow = 23, kColumn = 45;
  Machine m;
  // A prompt left with ESC before: the field starts with Cancelled false all the same.
  m.front.inner.Press(keys::Escape);
  std::string any;
  m.input.AskKey(any);
  // If this did not hold, the later check of Cancelled could pass without EditField ever resetting
  // it.
  ASSERT_TRUE(m.input.Cancelled());
  // Foreground 14 on background 1 makes the attribute 1 * 16 + 14 = 0x1E, which each cell of the
  // field must carry below, filler included.
  m.console.SetColoursDirect({14, 1});
  m.Script(c.keys);

  EXPECT_EQ(m.input.EditField(kRow, kColumn, c.width), c.text);
  EXPECT_EQ(m.input.Cancelled(), c.cancelled);
  // For width 10 this is 45 + 10 - 1 = 54. For width 0 it is 44: the attribute loop doesn't run,
  // and the check of the cell after the field looks at column 45 itself.
  const int last = kColumn + static_cast<int>(c.field.size()) - 1;
  EXPECT_EQ(m.Cells(kRow, kColumn, last), Field(c.field));
  EXPECT_EQ(m.Cells(kRow, kColumn - 1, kColumn - 1), " ");
  EXPECT_EQ(m.Cells(kRow, last + 1, last + 1), " ");
  for (int column = kColumn; column <= last; ++column) EXPECT_EQ(m.Screen().Attribute(kRow, column), 0x1E);
  EXPECT_EQ(m.Screen().CursorRow(), kRow);
  // The cursor stands after the last character, so a full field of 10 leaves it at column 55, one
  // past the field.
  EXPECT_EQ(m.Screen().CursorColumn(), kColumn + c.cursorOffset);
  EXPECT_EQ(m.front.inner.Tones().size(), static_cast<std::size_t>(c.beeps));
  for (const auto& tone : m.front.inner.Tones()) {
    EXPECT_EQ(tone.hertz, 440);
    EXPECT_EQ(tone.ticks, 2);
  }
  // The script must be used up: a key left over would mean that the field ended before its ENTER
  // or ESC.
  EXPECT_EQ(m.front.inner.KeysLeft(), 0u);
}

// A full field refuses a character with a beep and keeps what it has. With width 3, ABCD beeps
// once at D, Backspace takes C away and Z fills its place, giving ABZ. Erasing goes by scan code
// even when the key carries a character: codes 75 and 83 with '4' and '.' turn ABC into A.
INSTANTIATE_TEST_SUITE_P(
    Sequences, EditFieldTest,
    ::testing::Values(
        EditCase{"EleventhKeyBeeps", 10, Keys{}("ABCDEFGHIJK")(keys::Enter).list, "ABCDEFGHIJ", false, "ABCDEFGHIJ", 10,
                 1},
        EditCase{"EraseToEmptyAndRefill", 10, Keys{}("A")(keys::Backspace)("BC")(keys::Enter).list, "BC", false,
                 "BC........", 2, 0},
        EditCase{"BackspaceInEmptyField", 10, Keys{}(keys::Backspace)(keys::Backspace)(keys::Enter).list, "", false,
                 "..........", 0, 0},
        EditCase{"BackspaceAfterABC", 10, Keys{}("ABC")(keys::Backspace)(keys::Enter).list, "AB", false, "AB........",
                 2, 0},
        EditCase{"EnterAtOnce", 10, Keys{}(keys::Enter).list, "", false, "..........", 0, 0},
        EditCase{"EscapeAfterTyping", 10, Keys{}("AB")(keys::Escape).list, "", true, "AB........", 2, 0},
        EditCase{"KeysWithoutCharacterIgnored", 10,
                 Keys{}(keys::Up)(keys::Right)(keys::F10)(keys::Home)("A")(keys::Insert)(keys::Enter).list, "A", false,
                 "A.........", 1, 0},
        EditCase{"LeftAndDelErase", 10, Keys{}("ABCD")(keys::Left)(keys::Delete)(keys::Enter).list, "AB", false,
                 "AB........", 2, 0},
        EditCase{"KeypadFourAndPointEraseByScanCode", 10,
                 Keys{}("ABC")(Keystroke{'4', 75})(Keystroke{'.', 83})(keys::Enter).list, "A", false, "A.........", 1,
                 0},
        EditCase{"BlanksAndTabKept", 10, Keys{}(" A\t ")(keys::Enter).list, " A\t ", false, " A\t ......", 4, 0},
        EditCase{"ControlAndHighCodesTaken", 10, Keys{}(Keystroke{1, 30})(Keystroke{200, 0})(keys::Enter).list,
                 "\x01\xC8", false, "\x01\xC8........", 2, 0},
        EditCase{"RetypeAfterErasingAFullField", 3, Keys{}("ABCD")(keys::Backspace)("Z")(keys::Enter).list, "ABZ",
                 false, "ABZ", 3, 1},
        EditCase{"CharacterOutsideTheCodePageBeeps", 10,
                 Keys{}("A")(Keystroke{0, 0, true})("B")(Keystroke{0, 0, true})(keys::Enter).list, "AB", false,
                 "AB........", 2, 2},
        EditCase{"WidthZeroRefusesEverything", 0, Keys{}("x")(keys::Enter).list, "", false, "", 0, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- AskKey ------------------------------------------------------------------------------------------

struct AskCase {
  const char* name;
  std::string allowed;
  std::vector<Keystroke> keys;
  std::string answer;
  bool cancelled;
  char shown;  // the character written at the cursor, 0 for nothing
  // AskKey changes the caller's string, so the set left behind is part of the result: ESC leaves
  // it as it was passed.
  std::string allowedAfter;
};
void PrintTo(const AskCase& c, std::ostream* out) { *out << c.name; }

class AskKeyTest : public ::testing::TestWithParam<AskCase> {};

TEST_P(AskKeyTest, AnswersWithAnAllowedKey) {
  const auto& c = GetParam();
  Machine m;
  m.Script(c.keys);
  m.console.Locate(20, 60);
  // A copy, because the parameter is const and AskKey writes to its argument.
  std::string allowed = c.allowed;

  EXPECT_EQ(m.input.AskKey(allowed), c.answer);
  EXPECT_EQ(m.input.Cancelled(), c.cancelled);
  EXPECT_EQ(allowed, c.allowedAfter);
  // The second cell must stay blank, which shows that a single character was written. ENTER and
  // ESC write none, so the cursor then stays at column 60.
  EXPECT_EQ(m.Cells(20, 60, 61), std::string(1, c.shown == 0 ? ' ' : c.shown) + " ");
  EXPECT_EQ(m.Screen().CursorColumn(), c.shown == 0 ? 60 : 61);
  // The cursor is seen at the prompt while it waits, and only then.
  ASSERT_FALSE(m.front.cursors.empty());
  for (const auto& seen : m.front.cursors) {
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.row, 20);
    EXPECT_EQ(seen.column, 60);
  }
  EXPECT_FALSE(m.Screen().CursorSeen());
  EXPECT_EQ(m.front.inner.Tones().size(), 0u);
  EXPECT_EQ(m.front.inner.KeysLeft(), 0u);
}

const std::string kYesNoEnter = "YN\r";

// Refused keys leave no trace: x, Down and 5 are passed over without a tone or a character, then n
// matches N and comes back in upper case.
INSTANTIATE_TEST_SUITE_P(
    Answers, AskKeyTest,
    ::testing::Values(AskCase{"LowerCaseUpperCased", kYesNoEnter, Keys{}("y").list, "Y", false, 'Y', ""},
                      AskCase{"OtherKeysIgnoredSilently", kYesNoEnter, Keys{}("x")(keys::Down)("5n").list, "N", false,
                              'N', ""},
                      AskCase{"EnterInTheSet", kYesNoEnter, Keys{}(keys::Enter).list, "\r", false, 0, ""},
                      AskCase{"EscapeCancelsShowingNothing", kYesNoEnter, Keys{}("x")(keys::Escape).list, "\x1b", true,
                              0, kYesNoEnter},
                      AskCase{"EmptySetTakesAnyKeyAsTyped", "", Keys{}("q").list, "q", false, 'q', ""},
                      AskCase{"EmptySetTakesEnter", "", Keys{}(keys::Enter).list, "\r", false, 0, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- ReadKey and AwaitKey ----------------------------------------------------------------------------

TEST(ReadKeyTest, ReadsTypedAheadKeysInOrder) {
  Machine m;
  m.front.inner.Press(Keystroke{'a', 30}, 0, /*typedAhead=*/true);
  m.front.inner.Press(keys::Up, 0, /*typedAhead=*/true);
  const Keystroke first = m.input.ReadKey();
  const Keystroke second = m.input.ReadKey();
  EXPECT_EQ(first.character, 'a');
  EXPECT_EQ(first.scan, 30);
  EXPECT_EQ(second.character, 0);
  // Up has character 0, so its scan code alone tells it from other keys without a character.
  EXPECT_EQ(second.scan, platform::scan::Up);
}

TEST(AwaitKeyTest, DropsTypedAheadKeysAndReturnsTheNextKeyPressed) {
  Machine m;
  m.front.inner.Press(Keystroke{'a', 30}, 0, /*typedAhead=*/true);
  m.front.inner.Press(Keystroke{'s', 31}, 0, /*typedAhead=*/true);
  // Pressed at 1.5 seconds on the virtual clock, after the wait has begun. Had the typed-ahead
  // keys been kept, the call would have returned 'a' with the clock still at 0.
  m.front.inner.Press(keys::Down, 1.5);
  const AwaitedKey key = m.input.AwaitKey({0x0607, 0, 10, 20});
  EXPECT_EQ(key.key, keys::Down);
  EXPECT_EQ(key.shift, 0);
  EXPECT_DOUBLE_EQ(m.front.inner.Now(), 1.5);
}

struct ParkCase {
  const char* name;
  std::uint16_t shape, page, row, column;
  bool seenWhileWaiting;
  int cursorRow, cursorColumn;  // the cursor of page 0 while waiting
};
void PrintTo(const ParkCase& c, std::ostream* out) { *out << c.name; }

class AwaitKeyCursorTest : public ::testing::TestWithParam<ParkCase> {};

TEST_P(AwaitKeyCursorTest, ParksTheCursorWhileWaitingAndHidesItAfter) {
  const auto& c = GetParam();
  Machine m;
  // Gives page 0 a known cursor, so the case that parks on page 1 can show that 3, 4 was left
  // alone.
  m.console.Locate(3, 4);
  m.front.inner.Press(keys::Escape);
  const AwaitedKey key = m.input.AwaitKey({c.shape, c.page, c.row, c.column});
  EXPECT_EQ(key.key.character, 27);
  // An assertion rather than an expectation, since the lines below index the first entry. One
  // showing means one wait.
  ASSERT_EQ(m.front.cursors.size(), 1u);
  EXPECT_EQ(m.front.cursors[0].visible, c.seenWhileWaiting);
  EXPECT_EQ(m.front.cursors[0].row, c.cursorRow);
  EXPECT_EQ(m.front.cursors[0].column, c.cursorColumn);
  // The shape afterwards is the same for each case, whatever shape was asked for during the wait.
  EXPECT_EQ(m.Screen().CursorShape(), 0x1600);
  EXPECT_FALSE(m.Screen().CursorSeen());
}

// Row and column count as bytes: 258 is 256 + 2 and lands on row 2, while 0 comes out as 256,
// beyond the screen, so no cursor is seen. Shape 0x2000 hides the cursor although its position is
// on the screen.
INSTANTIATE_TEST_SUITE_P(Positions, AwaitKeyCursorTest,
                         ::testing::Values(ParkCase{"OnScreen", 0x0607, 0, 10, 20, true, 10, 20},
                                           ParkCase{"ZeroIsOffScreen", 0x0607, 0, 0, 0, false, 256, 256},
                                           ParkCase{"HiddenShape", 0x2000, 0, 10, 20, false, 10, 20},
                                           ParkCase{"RowByteWraps", 0x0607, 0, 258, 1, true, 2, 1},
                                           ParkCase{"OtherPageLeavesPageZero", 0x0607, 1, 10, 20, true, 3, 4}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace tolvex::screen
