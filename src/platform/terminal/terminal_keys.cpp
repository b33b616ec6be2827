#include "platform/terminal/terminal_keys.h"

#include <array>

#include "text/cp437.h"

namespace tolvex::platform {
namespace {

using K = TerminalKey;
constexpr std::uint16_t kShift = modifier::Shift, kAlt = modifier::Alt, kCtrl = modifier::Ctrl;

constexpr std::uint8_t kLeftShiftBit = 0x02, kCtrlBit = 0x04, kAltBit = 0x08;

// What an enhanced PC keyboard reports for each key alone and with Shift, Ctrl or Alt (Alt before Ctrl
// before Shift, as the BIOS tests them). {0, 0} marks a combination the PC reports nothing for.
struct PcCodes {
  TerminalKey key;
  Keystroke plain, shifted, ctrl, alt;
};
constexpr Keystroke kNone{0, 0};

constexpr std::array<PcCodes, 43> kPcCodes = {{
    {K::Enter, {13, 28}, {13, 28}, {10, 28}, {0, 28}},
    {K::Backspace, {8, 14}, {8, 14}, {127, 14}, {0, 14}},
    {K::BackTab, {0, 15}, {0, 15}, {0, 148}, {0, 165}},
    {K::F1, {0, 59}, {0, 84}, {0, 94}, {0, 104}},
    {K::F2, {0, 60}, {0, 85}, {0, 95}, {0, 105}},
    {K::F3, {0, 61}, {0, 86}, {0, 96}, {0, 106}},
    {K::F4, {0, 62}, {0, 87}, {0, 97}, {0, 107}},
    {K::F5, {0, 63}, {0, 88}, {0, 98}, {0, 108}},
    {K::F6, {0, 64}, {0, 89}, {0, 99}, {0, 109}},
    {K::F7, {0, 65}, {0, 90}, {0, 100}, {0, 110}},
    {K::F8, {0, 66}, {0, 91}, {0, 101}, {0, 111}},
    {K::F9, {0, 67}, {0, 92}, {0, 102}, {0, 112}},
    {K::F10, {0, 68}, {0, 93}, {0, 103}, {0, 113}},
    {K::F11, {0, 133}, {0, 135}, {0, 137}, {0, 139}},
    {K::F12, {0, 134}, {0, 136}, {0, 138}, {0, 140}},
    // The grey keys: Shift leaves them as they are.
    {K::Home, {0, 71}, {0, 71}, {0, 119}, {0, 151}},
    {K::Up, {0, 72}, {0, 72}, {0, 141}, {0, 152}},
    {K::PageUp, {0, 73}, {0, 73}, {0, 132}, {0, 153}},
    {K::Left, {0, 75}, {0, 75}, {0, 115}, {0, 155}},
    // The keypad's 5 with Num Lock off; Shift turns it into the digit.
    {K::Centre, {0, 76}, {'5', 76}, {0, 143}, kNone},
    {K::Right, {0, 77}, {0, 77}, {0, 116}, {0, 157}},
    {K::End, {0, 79}, {0, 79}, {0, 117}, {0, 159}},
    {K::Down, {0, 80}, {0, 80}, {0, 145}, {0, 160}},
    {K::PageDown, {0, 81}, {0, 81}, {0, 118}, {0, 161}},
    {K::Insert, {0, 82}, {0, 82}, {0, 146}, {0, 162}},
    {K::Delete, {0, 83}, {0, 83}, {0, 147}, {0, 163}},
    // The keypad with Num Lock on: each digit with its key's scan code, so 4 and the point carry those of
    // Left and Del. Shift turns the digits back into the cursor keys; Ctrl gives the Ctrl cursor codes;
    // with Alt the PC composes a character code from the digits and reports nothing for them.
    {K::Keypad0, {'0', 82}, {0, 82}, {0, 146}, kNone},
    {K::Keypad1, {'1', 79}, {0, 79}, {0, 117}, kNone},
    {K::Keypad2, {'2', 80}, {0, 80}, {0, 145}, kNone},
    {K::Keypad3, {'3', 81}, {0, 81}, {0, 118}, kNone},
    {K::Keypad4, {'4', 75}, {0, 75}, {0, 115}, kNone},
    {K::Keypad5, {'5', 76}, {0, 76}, {0, 143}, kNone},
    {K::Keypad6, {'6', 77}, {0, 77}, {0, 116}, kNone},
    {K::Keypad7, {'7', 71}, {0, 71}, {0, 119}, kNone},
    {K::Keypad8, {'8', 72}, {0, 72}, {0, 141}, kNone},
    {K::Keypad9, {'9', 73}, {0, 73}, {0, 132}, kNone},
    {K::KeypadPoint, {'.', 83}, {0, 83}, {0, 147}, kNone},
    // Keypad ENTER: the enhanced BIOS reports its E0h prefix as the scan code (function 10h).
    {K::KeypadEnter, {13, 224}, {13, 224}, {10, 224}, {0, 166}},
    {K::KeypadPlus, {'+', 78}, {'+', 78}, {0, 144}, {0, 78}},
    {K::KeypadMinus, {'-', 74}, {'-', 74}, {0, 142}, {0, 74}},
    {K::KeypadStar, {'*', 55}, {'*', 55}, {0, 150}, {0, 55}},
    // Keypad slash with the scan code of its key, the one of the main slash.
    {K::KeypadSlash, {'/', 53}, {'/', 53}, {0, 149}, {0, 164}},
    // The PC's keypad has no equals sign: the main one's key.
    {K::KeypadEquals, {'=', 13}, {'=', 13}, kNone, {0, 131}},
}};

constexpr bool InKeyOrder() {
  for (std::size_t i = 0; i < kPcCodes.size(); ++i)
    if (static_cast<std::size_t>(kPcCodes[i].key) != i) return false;
  return true;
}
static_assert(InKeyOrder(), "one row per key, in the order of TerminalKey");

constexpr TerminalKey Shifted(TerminalKey key) { return WithModifiers(key, kShift); }
constexpr TerminalKey Alted(TerminalKey key) { return WithModifiers(key, kAlt); }
constexpr TerminalKey ShiftAlted(TerminalKey key) { return WithModifiers(key, kShift | kAlt); }
constexpr TerminalKey Ctrled(TerminalKey key) { return WithModifiers(key, kCtrl); }

constexpr auto kTerminfoKeys = std::to_array<TerminfoKey>({
    {"kcuu1", K::Up},
    {"kcud1", K::Down},
    {"kcub1", K::Left},
    {"kcuf1", K::Right},
    {"khome", K::Home},
    {"kend", K::End},
    {"kpp", K::PageUp},
    {"knp", K::PageDown},
    {"kich1", K::Insert},
    {"kdch1", K::Delete},
    {"kbs", K::Backspace},
    {"kent", K::KeypadEnter},
    {"kcbt", K::BackTab},
    // vt220 Find and Select stand where Home and End are.
    {"kfnd", K::Home},
    {"kslt", K::End},
    {"kbeg", K::Centre},
    {"kf1", K::F1},
    {"kf2", K::F2},
    {"kf3", K::F3},
    {"kf4", K::F4},
    {"kf5", K::F5},
    {"kf6", K::F6},
    {"kf7", K::F7},
    {"kf8", K::F8},
    {"kf9", K::F9},
    {"kf10", K::F10},
    {"kf11", K::F11},
    {"kf12", K::F12},
    // The keypad: its corners and centre (A1 upper left ... C3 lower right), then xterm's names of the rest.
    {"ka1", K::Keypad7},
    {"ka3", K::Keypad9},
    {"kb2", K::Keypad5},
    {"kc1", K::Keypad1},
    {"kc3", K::Keypad3},
    {"ka2", K::Keypad8},
    {"kb1", K::Keypad4},
    {"kb3", K::Keypad6},
    {"kc2", K::Keypad2},
    {"kpZRO", K::Keypad0},
    {"kpDOT", K::KeypadPoint},
    {"kpADD", K::KeypadPlus},
    {"kpSUB", K::KeypadMinus},
    {"kpMUL", K::KeypadStar},
    {"kpDIV", K::KeypadSlash},
    // Shift forms, with the scroll keys xterm sends for Shift+Up and Shift+Down.
    {"kUP", Shifted(K::Up)},
    {"kDN", Shifted(K::Down)},
    {"kLFT", Shifted(K::Left)},
    {"kRIT", Shifted(K::Right)},
    {"kHOM", Shifted(K::Home)},
    {"kEND", Shifted(K::End)},
    {"kPRV", Shifted(K::PageUp)},
    {"kNXT", Shifted(K::PageDown)},
    {"kIC", Shifted(K::Insert)},
    {"kDC", Shifted(K::Delete)},
    {"kri", Shifted(K::Up)},
    {"kind", Shifted(K::Down)},
    // Alt (3), Shift+Alt (4) and Ctrl (5) forms. The 6 and 7 forms are left to the decoder's own reading:
    // rxvt's description gives its plain application-mode arrows (ESC O A ...) as Ctrl+Shift ones.
    {"kUP3", Alted(K::Up)},
    {"kDN3", Alted(K::Down)},
    {"kLFT3", Alted(K::Left)},
    {"kRIT3", Alted(K::Right)},
    {"kHOM3", Alted(K::Home)},
    {"kEND3", Alted(K::End)},
    {"kPRV3", Alted(K::PageUp)},
    {"kNXT3", Alted(K::PageDown)},
    {"kIC3", Alted(K::Insert)},
    {"kDC3", Alted(K::Delete)},
    {"kUP4", ShiftAlted(K::Up)},
    {"kDN4", ShiftAlted(K::Down)},
    {"kLFT4", ShiftAlted(K::Left)},
    {"kRIT4", ShiftAlted(K::Right)},
    {"kHOM4", ShiftAlted(K::Home)},
    {"kEND4", ShiftAlted(K::End)},
    {"kPRV4", ShiftAlted(K::PageUp)},
    {"kNXT4", ShiftAlted(K::PageDown)},
    {"kIC4", ShiftAlted(K::Insert)},
    {"kDC4", ShiftAlted(K::Delete)},
    {"kUP5", Ctrled(K::Up)},
    {"kDN5", Ctrled(K::Down)},
    {"kLFT5", K::CtrlLeft},
    {"kRIT5", K::CtrlRight},
    {"kHOM5", K::CtrlHome},
    {"kEND5", K::CtrlEnd},
    {"kPRV5", K::CtrlPageUp},
    {"kNXT5", K::CtrlPageDown},
    {"kIC5", Ctrled(K::Insert)},
    {"kDC5", Ctrled(K::Delete)},
});

}  // namespace

std::span<const TerminfoKey> TerminfoKeyNames() { return kTerminfoKeys; }

std::optional<PcKey> PcKeyFor(TerminalKey key) {
  const auto base = static_cast<std::size_t>(BaseKey(key));
  if (base >= kPcCodes.size()) return std::nullopt;
  const PcCodes& codes = kPcCodes[base];
  const std::uint16_t held = ModifiersOf(key);
  const Keystroke code = (held & kAlt) != 0     ? codes.alt
                         : (held & kCtrl) != 0  ? codes.ctrl
                         : (held & kShift) != 0 ? codes.shifted
                                                : codes.plain;
  if (code == kNone) return std::nullopt;
  // Back-tab is Shift+TAB: the shift state has Shift with or without the modifier.
  const bool shift = (held & kShift) != 0 || codes.key == K::BackTab;
  const auto state = static_cast<std::uint8_t>((shift ? kLeftShiftBit : 0) | ((held & kCtrl) != 0 ? kCtrlBit : 0) |
                                               ((held & kAlt) != 0 ? kAltBit : 0));
  return PcKey{code, state};
}

PcKey PcKeyForCharacter(char32_t character) {
  if (character == U'\r' || character == U'\n') return PcKey{{platform::character::Enter, scan::Enter}, 0};
  if (character == 127) return PcKey{{platform::character::Backspace, scan::Backspace}, 0};
  if (character == 0) return PcKey{{0, 3}, kCtrlBit};  // Ctrl+2, as the PC gives it
  if (character < 128) {
    const auto code = static_cast<std::uint8_t>(character);
    // Control characters other than those with keys of their own come from Ctrl+letter.
    const bool ctrl = code < 27 && code != 8 && code != 9 && code != 13;
    return PcKey{KeystrokeForCharacter(code), ctrl ? kCtrlBit : std::uint8_t{0}};
  }
  const auto code = text::UnicodeToCp437(character);
  if (!code) return PcKey{kOutsideCodePage, 0};
  // The glyph of a control code is that code, as Alt and the keypad's digits give it on the PC (the smiley
  // stores 1, as Ctrl+A does), save the three that the Backspace, ENTER and ESC keys give: those would
  // erase, end or cancel what is typed instead of standing in it.
  namespace key = platform::character;
  if (*code == key::Backspace || *code == key::Enter || *code == key::Escape) return PcKey{kOutsideCodePage, 0};
  return PcKey{{*code, 0}, 0};
}

std::optional<PcKey> AltKeyForCharacter(char32_t character) {
  const auto alt = [](std::uint8_t c, std::uint8_t scan) { return PcKey{{c, scan}, kAltBit}; };
  switch (character) {
    // The enhanced BIOS's codes for Alt+Esc, Alt+Enter, Alt+TAB and Alt+Backspace: so ESC ESC is Alt+Esc,
    // never the ESC key.
    case 27: return alt(0, scan::Escape);
    case U'\r':
    case U'\n': return alt(0, scan::Enter);
    case U'\t': return alt(0, 165);
    case 8:
    case 127: return alt(0, scan::Backspace);
    case U' ': return alt(U' ', scan::Space);  // the PC keeps the blank
    default: break;
  }
  // Alt with Ctrl+letter, and Alt with characters that have no key of their own: the PC reports nothing.
  if (character <= U' ' || character >= 127) return std::nullopt;
  const std::uint8_t key = KeystrokeForCharacter(static_cast<std::uint8_t>(character)).scan;
  // The top row's digits, minus and equals have Alt codes of their own, 120 to 131; the other keys keep
  // their scan code without a character.
  if (key >= 2 && key <= 13) return alt(0, static_cast<std::uint8_t>(key + 118));
  return alt(0, key);
}

}  // namespace tolvex::platform
