// The terminal's keys as PC keystrokes: the key tables, curses key names, escape sequences taught to
// curses, typed characters, and the batches in which curses delivers them.
#include "platform/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tolvex::platform {
namespace {

enum class From { CursesName, Sequence, Character };

struct KeyCase {
  const char* label;
  From from;
  std::string_view text;  // the curses name or the sequence
  char32_t character;
  std::optional<PcKey> expected;
};

std::optional<PcKey> Resolve(const KeyCase& c) {
  switch (c.from) {
    case From::CursesName:
      if (auto key = KeyNamed(c.text)) return PcKeyFor(*key);
      return std::nullopt;
    case From::Sequence: {
      const auto known = KnownKeySequences();
      const auto found = std::find_if(known.begin(), known.end(), [&](const KeySequence& s) { return s.sequence == c.text; });
      if (found == known.end()) return std::nullopt;
      return PcKeyFor(found->key);
    }
    case From::Character: return PcKeyForCharacter(c.character);
  }
  return std::nullopt;
}

constexpr std::uint8_t kShift = 0x02, kCtrl = 0x04;

PcKey Key(std::uint8_t character, std::uint8_t scan, std::uint8_t shift = 0) { return {{character, scan}, shift}; }

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesThePcKeystroke) {
  const auto& c = GetParam();
  EXPECT_EQ(Resolve(c), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        // Keys curses knows from the terminal description.
        KeyCase{"enter", From::CursesName, "KEY_ENTER", 0, Key(13, 28)},
        KeyCase{"backspace", From::CursesName, "KEY_BACKSPACE", 0, Key(8, 14)},
        KeyCase{"shift_tab", From::CursesName, "KEY_BTAB", 0, Key(0, 15, kShift)},
        KeyCase{"f1", From::CursesName, "KEY_F(1)", 0, Key(0, 59)},
        KeyCase{"f10", From::CursesName, "KEY_F(10)", 0, Key(0, 68)},
        KeyCase{"f11", From::CursesName, "KEY_F(11)", 0, Key(0, 133)},
        KeyCase{"f12", From::CursesName, "KEY_F(12)", 0, Key(0, 134)},
        KeyCase{"home", From::CursesName, "KEY_HOME", 0, Key(0, 71)},
        KeyCase{"find_is_home", From::CursesName, "KEY_FIND", 0, Key(0, 71)},
        KeyCase{"select_is_end", From::CursesName, "KEY_SELECT", 0, Key(0, 79)},
        KeyCase{"up", From::CursesName, "KEY_UP", 0, Key(0, 72)},
        KeyCase{"page_up", From::CursesName, "KEY_PPAGE", 0, Key(0, 73)},
        KeyCase{"left", From::CursesName, "KEY_LEFT", 0, Key(0, 75)},
        KeyCase{"right", From::CursesName, "KEY_RIGHT", 0, Key(0, 77)},
        KeyCase{"down", From::CursesName, "KEY_DOWN", 0, Key(0, 80)},
        KeyCase{"page_down", From::CursesName, "KEY_NPAGE", 0, Key(0, 81)},
        KeyCase{"insert", From::CursesName, "KEY_IC", 0, Key(0, 82)},
        KeyCase{"delete", From::CursesName, "KEY_DC", 0, Key(0, 83)},
        KeyCase{"ctrl_left_extended", From::CursesName, "kLFT5", 0, Key(0, 115, kCtrl)},
        KeyCase{"ctrl_page_up_extended", From::CursesName, "kPRV5", 0, Key(0, 132, kCtrl)},
        KeyCase{"f13_not_taken", From::CursesName, "KEY_F(13)", 0, std::nullopt},
        KeyCase{"resize_not_a_key", From::CursesName, "KEY_RESIZE", 0, std::nullopt},
        // Sequences taught to curses.
        KeyCase{"xterm_ctrl_left", From::Sequence, "\033[1;5D", 0, Key(0, 115, kCtrl)},
        KeyCase{"xterm_ctrl_right", From::Sequence, "\033[1;5C", 0, Key(0, 116, kCtrl)},
        KeyCase{"xterm_ctrl_end", From::Sequence, "\033[1;5F", 0, Key(0, 117, kCtrl)},
        KeyCase{"xterm_ctrl_page_down", From::Sequence, "\033[6;5~", 0, Key(0, 118, kCtrl)},
        KeyCase{"xterm_ctrl_home", From::Sequence, "\033[1;5H", 0, Key(0, 119, kCtrl)},
        KeyCase{"xterm_ctrl_page_up", From::Sequence, "\033[5;5~", 0, Key(0, 132, kCtrl)},
        KeyCase{"rxvt_ctrl_left", From::Sequence, "\033Od", 0, Key(0, 115, kCtrl)},
        KeyCase{"rxvt_ctrl_right", From::Sequence, "\033Oc", 0, Key(0, 116, kCtrl)},
        KeyCase{"rxvt_ctrl_home", From::Sequence, "\033[7^", 0, Key(0, 119, kCtrl)},
        KeyCase{"rxvt_ctrl_end", From::Sequence, "\033[8^", 0, Key(0, 117, kCtrl)},
        KeyCase{"rxvt_ctrl_page_up", From::Sequence, "\033[5^", 0, Key(0, 132, kCtrl)},
        KeyCase{"rxvt_ctrl_page_down", From::Sequence, "\033[6^", 0, Key(0, 118, kCtrl)},
        KeyCase{"back_tab_sequence", From::Sequence, "\033[Z", 0, Key(0, 15, kShift)},
        KeyCase{"vt220_home", From::Sequence, "\033[1~", 0, Key(0, 71)},
        KeyCase{"vt220_end", From::Sequence, "\033[4~", 0, Key(0, 79)},
        KeyCase{"rxvt_home", From::Sequence, "\033[7~", 0, Key(0, 71)},
        KeyCase{"rxvt_end", From::Sequence, "\033[8~", 0, Key(0, 79)},
        KeyCase{"keypad_home", From::Sequence, "\033OH", 0, Key(0, 71)},
        KeyCase{"keypad_end", From::Sequence, "\033OF", 0, Key(0, 79)},
        KeyCase{"cursor_home", From::Sequence, "\033[H", 0, Key(0, 71)},
        KeyCase{"cursor_end", From::Sequence, "\033[F", 0, Key(0, 79)},
        KeyCase{"vt220_f10", From::Sequence, "\033[21~", 0, Key(0, 68)},
        // Typed characters.
        KeyCase{"return", From::Character, "", U'\r', Key(13, 28)},
        KeyCase{"line_feed_is_enter", From::Character, "", U'\n', Key(13, 28)},
        KeyCase{"del_is_backspace", From::Character, "", 127, Key(8, 14)},
        KeyCase{"ctrl_h_is_backspace", From::Character, "", 8, Key(8, 14)},
        KeyCase{"tab", From::Character, "", U'\t', Key(9, 15)},
        KeyCase{"escape", From::Character, "", 27, Key(27, 1)},
        KeyCase{"ctrl_c_is_a_key", From::Character, "", 3, Key(3, 46, kCtrl)},
        KeyCase{"letter", From::Character, "", U'n', Key('n', 49)},
        KeyCase{"capital", From::Character, "", U'Y', Key('Y', 21)},
        KeyCase{"digit", From::Character, "", U'7', Key('7', 8)},
        KeyCase{"blank", From::Character, "", U' ', Key(' ', 57)},
        KeyCase{"accented_letter_in_the_code_page", From::Character, "", U'\u00E9', Key(130, 0)},
        KeyCase{"box_glyph_in_the_code_page", From::Character, "", U'\u2550', Key(205, 0)},
        KeyCase{"euro_sign_not_in_the_code_page", From::Character, "", U'\u20AC', std::nullopt},
        // Glyphs of control codes are not those controls: the arrow of 27 would be ESC, the note of 13 ENTER.
        KeyCase{"arrow_glyph_is_not_escape", From::Character, "", U'\u2190', std::nullopt},
        KeyCase{"note_glyph_is_not_enter", From::Character, "", U'\u266A', std::nullopt},
        KeyCase{"smiley_glyph_is_not_ctrl_a", From::Character, "", U'\u263A', std::nullopt},
        KeyCase{"emoji_not_in_the_code_page", From::Character, "", U'\U0001F600', std::nullopt}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(KeyTable, EverySequenceBeginsWithEscapeAndIsListedOnce) {
  const auto known = KnownKeySequences();
  for (std::size_t i = 0; i < known.size(); ++i) {
    ASSERT_GE(known[i].sequence.size(), 3u);
    EXPECT_EQ(known[i].sequence[0], '\033');
    for (std::size_t j = i + 1; j < known.size(); ++j) EXPECT_NE(known[i].sequence, known[j].sequence);
  }
}

TEST(KeyTable, EveryTerminfoNameIsListedOnceAndGivesAPcKey) {
  const auto names = TerminfoKeyNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(PcKeyFor(names[i].key).has_value()) << names[i].name;
    for (std::size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i].name, names[j].name);
  }
}

TEST(KeyTable, ModifiersGiveThePcCodesOfTheirCombinations) {
  using K = TerminalKey;
  constexpr std::uint8_t kAlt = 0x08;
  EXPECT_EQ(PcKeyFor(WithModifiers(K::Left, modifier::Shift)), Key(0, 75, kShift));
  EXPECT_EQ(PcKeyFor(WithModifiers(K::Up, modifier::Ctrl)), Key(0, 141, kCtrl));
  EXPECT_EQ(PcKeyFor(WithModifiers(K::Up, modifier::Ctrl | modifier::Alt)), Key(0, 152, kCtrl | kAlt));
  EXPECT_EQ(PcKeyFor(WithModifiers(K::F10, modifier::Shift)), Key(0, 93, kShift));
  EXPECT_EQ(PcKeyFor(K::Keypad4), Key('4', 75));
  EXPECT_EQ(PcKeyFor(WithModifiers(K::Keypad4, modifier::Shift)), Key(0, 75, kShift));
  EXPECT_EQ(PcKeyFor(WithModifiers(K::Keypad4, modifier::Alt)), std::nullopt);  // the PC composes a code
  EXPECT_EQ(BaseKey(K::CtrlPageUp), K::PageUp);
  EXPECT_EQ(ModifiersOf(K::CtrlPageUp), modifier::Ctrl);
}

// Batches: what one read brought.
std::vector<TerminalInput> Typed(std::u32string_view text) {
  std::vector<TerminalInput> inputs;
  for (char32_t c : text) inputs.push_back(TerminalInput::Typed(c));
  return inputs;
}

TEST(TranslateInputs, DropsAnUnknownEscapeSequenceWholeAndKeepsWhatFollows) {
  // Alt+Left of xterm, which no description names, then a typed letter.
  EXPECT_EQ(TranslateInputs(Typed(U"\033[1;3Dx")), (std::vector<PcKey>{Key('x', 45)}));
  // A keypad-mode sequence and the Linux console's function-key form.
  EXPECT_EQ(TranslateInputs(Typed(U"\033Oq\033[[Ea")), (std::vector<PcKey>{Key('a', 30)}));
}

TEST(TranslateInputs, KeepsEscapeOnItsOwnAndBeforeKeysOfItsOwn) {
  EXPECT_EQ(TranslateInputs(Typed(U"\033")), (std::vector<PcKey>{Key(27, 1)}));
  EXPECT_EQ(TranslateInputs(Typed(U"\033\033")), (std::vector<PcKey>{Key(27, 1), Key(27, 1)}));
  EXPECT_EQ(TranslateInputs(Typed(U"\033\r")), (std::vector<PcKey>{Key(27, 1), Key(13, 28)}));
  EXPECT_EQ(TranslateInputs(Typed(U"\033 ")), (std::vector<PcKey>{Key(27, 1), Key(' ', 57)}));
}

TEST(TranslateInputs, TakesEscapeWithAPrintableCharacterAsAltAndNeverAsEscape) {
  constexpr std::uint8_t kAlt = 0x08;
  EXPECT_EQ(TranslateInputs(Typed(U"\033y")), (std::vector<PcKey>{Key(0, 21, kAlt)}));
  EXPECT_EQ(TranslateInputs(Typed(U"\033Xa")), (std::vector<PcKey>{Key(0, 45, kAlt), Key('a', 30)}));
  EXPECT_EQ(TranslateInputs(Typed(U"\0335\033=")), (std::vector<PcKey>{}));
}

TEST(TranslateInputs, KeepsKeysInOrderAndSkipsUnknownOnes) {
  std::vector<TerminalInput> inputs = {TerminalInput::Pressed(TerminalKey::Down), TerminalInput{},
                                       TerminalInput::Typed(U'\u20AC'), TerminalInput::Typed(U'\u00FC'),
                                       TerminalInput::Pressed(TerminalKey::F10)};
  EXPECT_EQ(TranslateInputs(inputs), (std::vector<PcKey>{Key(0, 80), Key(129, 0), Key(0, 68)}));
}

TEST(TranslateInputs, AKeyThatCutsAnUnfinishedSequenceStillCounts) {
  auto inputs = Typed(U"\033[1;");
  inputs.push_back(TerminalInput::Pressed(TerminalKey::Up));
  EXPECT_EQ(TranslateInputs(inputs), (std::vector<PcKey>{Key(0, 72)}));
}

}  // namespace
}  // namespace tolvex::platform
