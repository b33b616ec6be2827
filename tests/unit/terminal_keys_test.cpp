// The terminal's keys as PC keystrokes: the key tables, the terminal description's key names, the
// sequences terminals send whatever their description says, and typed characters.
#include "platform/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "support/key_printers.h"

namespace tolvex::platform {
namespace {

// Resolves a key given in one of three forms to the PC keystroke it stands for and compares that
// with a table. A terminfo name is looked up in the list of key names, an escape sequence runs
// through a decoder that has been given no description, and a typed character is converted
// directly. Resolve picks the path by the case's From value, and its result is compared with the
// expected keystroke, or with none. Two further tests check the name list as a whole and the codes
// of modified keys.
enum class From { TerminfoName, Sequence, Character };

// Only one input counts in each case: text for a name or a sequence, character for a typed
// character. The other is left empty or 0 and is not read.
struct KeyCase {
  const char* label;
  From from;
  std::string_view text;  // the capability's name or the sequence
  char32_t character;
  // No value means that no keystroke results. That differs from PcKey{kOutsideCodePage, 0}, which
  // is a keystroke for a character the code page lacks.
  std::optional<PcKey> expected;
};
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.label; }

std::optional<PcKey> Resolve(const KeyCase& c) {
  switch (c.from) {
    case From::TerminfoName: {
      const auto names = TerminfoKeyNames();
      const auto found =
          std::find_if(names.begin(), names.end(), [&](const TerminfoKey& k) { return k.name == c.text; });
      // An unlisted name and a listed key without a PC code would both give no value. The test of
      // the whole name list below rules out the second, so the cases for kf13 and kmous hold
      // because those names are not listed.
      if (found == names.end()) return std::nullopt;
      return PcKeyFor(found->key);
    }
    case From::Sequence: {
      // Whatever the terminal's description names: these are known without it.
      KeyDecoder decoder({});
      std::vector<PcKey> keys;
      decoder.Feed({reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()}, keys);
      // Flush appends to the same vector as Feed, so a key that comes out only at the end of the
      // input is counted too.
      decoder.Flush(keys);
      // A sequence must come out as exactly one key. If the decoder broke it up, say into ESC and
      // the characters after it, the case would fail even if one of the pieces were right.
      if (keys.size() != 1) return std::nullopt;
      return keys[0];
    }
    case From::Character: return PcKeyForCharacter(c.character);
  }
  // Every enumerator returns inside the switch, so only a value outside the enumeration gets here.
  return std::nullopt;
}

// Shift-state bits as the PC keystroke carries them, used for expected values only; the terminal
// side has its own constants in modifier.
constexpr std::uint8_t kShift = 0x02, kCtrl = 0x04;

// The character comes first, then the scan code. Keys that type nothing have character 0 and are
// told apart by the scan code alone, as in Key(0, 75) for Left.
PcKey Key(std::uint8_t character, std::uint8_t scan, std::uint8_t shift = 0) { return {{character, scan}, shift}; }

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesThePcKeystroke) {
  const auto& c = GetParam();
  EXPECT_EQ(Resolve(c), c.expected);
}

// The PC gives many Ctrl combinations a scan code of their own, so Ctrl+Left is 115 and not Left's
// 75 with a flag added. In the xterm forms the parameter 5 is 1 plus 4 for Ctrl, and the final D
// names the key; the rxvt forms end in ^ instead of ~. Characters found only through the code page
// have scan code 0, which keeps the circle glyph, Key(9, 0), apart from the Tab key, Key(9, 15).
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        // Keys the terminal description names.
        KeyCase{"keypad_enter", From::TerminfoName, "kent", 0, Key(13, 224)},
        KeyCase{"backspace", From::TerminfoName, "kbs", 0, Key(8, 14)},
        KeyCase{"shift_tab", From::TerminfoName, "kcbt", 0, Key(0, 15, kShift)},
        KeyCase{"f1", From::TerminfoName, "kf1", 0, Key(0, 59)},
        KeyCase{"f10", From::TerminfoName, "kf10", 0, Key(0, 68)},
        KeyCase{"f11", From::TerminfoName, "kf11", 0, Key(0, 133)},
        KeyCase{"f12", From::TerminfoName, "kf12", 0, Key(0, 134)},
        KeyCase{"home", From::TerminfoName, "khome", 0, Key(0, 71)},
        KeyCase{"find_is_home", From::TerminfoName, "kfnd", 0, Key(0, 71)},
        KeyCase{"select_is_end", From::TerminfoName, "kslt", 0, Key(0, 79)},
        KeyCase{"up", From::TerminfoName, "kcuu1", 0, Key(0, 72)},
        KeyCase{"page_up", From::TerminfoName, "kpp", 0, Key(0, 73)},
        KeyCase{"left", From::TerminfoName, "kcub1", 0, Key(0, 75)},
        KeyCase{"right", From::TerminfoName, "kcuf1", 0, Key(0, 77)},
        KeyCase{"down", From::TerminfoName, "kcud1", 0, Key(0, 80)},
        KeyCase{"page_down", From::TerminfoName, "knp", 0, Key(0, 81)},
        KeyCase{"insert", From::TerminfoName, "kich1", 0, Key(0, 82)},
        KeyCase{"delete", From::TerminfoName, "kdch1", 0, Key(0, 83)},
        KeyCase{"ctrl_left_extended", From::TerminfoName, "kLFT5", 0, Key(0, 115, kCtrl)},
        KeyCase{"ctrl_page_up_extended", From::TerminfoName, "kPRV5", 0, Key(0, 132, kCtrl)},
        KeyCase{"f13_not_taken", From::TerminfoName, "kf13", 0, std::nullopt},
        KeyCase{"mouse_not_a_key", From::TerminfoName, "kmous", 0, std::nullopt},
        // Sequences terminals send, known whatever their description names.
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
        KeyCase{"tab", From::Character, "", U'\t', Key(9, 15)}, KeyCase{"escape", From::Character, "", 27, Key(27, 1)},
        KeyCase{"ctrl_c_is_a_key", From::Character, "", 3, Key(3, 46, kCtrl)},
        KeyCase{"letter", From::Character, "", U'n', Key('n', 49)},
        KeyCase{"capital", From::Character, "", U'Y', Key('Y', 21)},
        KeyCase{"digit", From::Character, "", U'7', Key('7', 8)},
        KeyCase{"blank", From::Character, "", U' ', Key(' ', 57)},
        KeyCase{"accented_letter_in_the_code_page", From::Character, "", U'\u00E9', Key(130, 0)},
        KeyCase{"box_glyph_in_the_code_page", From::Character, "", U'\u2550', Key(205, 0)},
        KeyCase{"euro_sign_not_in_the_code_page", From::Character, "", U'\u20AC', PcKey{kOutsideCodePage, 0}},
        // The glyph of a control code is that code without a key's scan code or Ctrl, as Alt and the keypad's
        // digits give it; but never the code of Backspace, ENTER or ESC, whose keys erase, end or cancel.
        KeyCase{"smiley_glyph_is_code_1", From::Character, "", U'\u263A', Key(1, 0)},
        KeyCase{"circle_glyph_is_code_9_not_tab", From::Character, "", U'\u25CB', Key(9, 0)},
        KeyCase{"square_circle_glyph_is_code_10", From::Character, "", U'\u25D9', Key(10, 0)},
        KeyCase{"double_note_glyph_is_code_14", From::Character, "", U'\u266B', Key(14, 0)},
        KeyCase{"right_arrow_glyph_is_code_26", From::Character, "", U'\u2192', Key(26, 0)},
        KeyCase{"right_angle_glyph_is_code_28", From::Character, "", U'\u221F', Key(28, 0)},
        KeyCase{"down_triangle_glyph_is_code_31", From::Character, "", U'\u25BC', Key(31, 0)},
        KeyCase{"house_glyph_is_code_127", From::Character, "", U'\u2302', Key(127, 0)},
        KeyCase{"square_bullet_glyph_is_not_backspace", From::Character, "", U'\u25D8', PcKey{kOutsideCodePage, 0}},
        KeyCase{"note_glyph_is_not_enter", From::Character, "", U'\u266A', PcKey{kOutsideCodePage, 0}},
        KeyCase{"arrow_glyph_is_not_escape", From::Character, "", U'\u2190', PcKey{kOutsideCodePage, 0}},
        KeyCase{"emoji_not_in_the_code_page", From::Character, "", U'\U0001F600', PcKey{kOutsideCodePage, 0}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(KeyTable, EveryTerminfoNameIsListedOnceAndGivesAPcKey) {
  const auto names = TerminfoKeyNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(PcKeyFor(names[i].key).has_value()) << names[i].name;
    // Starting at i + 1 compares each pair once and no entry with itself. A repeated name would be
    // hidden from Resolve, whose search stops at the first match.
    for (std::size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i].name, names[j].name);
  }
}

TEST(KeyTable, ModifiersGiveThePcCodesOfTheirCombinations) {
  using K = TerminalKey;
  constexpr std::uint8_t kAlt = 0x08;
  // Shift leaves a cursor key's scan code alone and shows only in the shift state, while Ctrl
  // changes the code as well: Up is 72 plain, 141 with Ctrl and 152 with Ctrl and Alt. Function
  // keys change with Shift too, F10 going from 68 to 93.
  EXPECT_EQ(PcKeyFor(WithModifiers(K::Left, modifier::Shift)), Key(0, 75, kShift));
  EXPECT_EQ(PcKeyFor(WithModifiers(K::Up, modifier::Ctrl)), Key(0, 141, kCtrl));
  EXPECT_EQ(PcKeyFor(WithModifiers(K::Up, modifier::Ctrl | modifier::Alt)), Key(0, 152, kCtrl | kAlt));
  EXPECT_EQ(PcKeyFor(WithModifiers(K::F10, modifier::Shift)), Key(0, 93, kShift));
  // Keypad 4 shares scan code 75 with Left, and the character tells them apart. Shift drops the
  // character, which makes it the same keystroke as Shift+Left above.
  EXPECT_EQ(PcKeyFor(K::Keypad4), Key('4', 75));
  EXPECT_EQ(PcKeyFor(WithModifiers(K::Keypad4, modifier::Shift)), Key(0, 75, kShift));
  EXPECT_EQ(PcKeyFor(WithModifiers(K::Keypad4, modifier::Alt)), std::nullopt);  // the PC composes a code
  // A key with its own Ctrl enumerator must still come apart into base key and modifier.
  EXPECT_EQ(BaseKey(K::CtrlPageUp), K::PageUp);
  EXPECT_EQ(ModifiersOf(K::CtrlPageUp), modifier::Ctrl);
}

}  // namespace
}  // namespace tolvex::platform
