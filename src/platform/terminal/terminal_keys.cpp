#include "platform/terminal/terminal_keys.h"

#include <array>

#include "platform/pc/cp437.h"

namespace tolvex::platform {
namespace {

using K = TerminalKey;

constexpr std::array<KeySequence, 49> kSequences = {{
    // xterm and its followers: Ctrl forms carry the modifier 5.
    {"\033[1;5D", K::CtrlLeft}, {"\033[1;5C", K::CtrlRight}, {"\033[1;5H", K::CtrlHome},
    {"\033[1;5F", K::CtrlEnd}, {"\033[5;5~", K::CtrlPageUp}, {"\033[6;5~", K::CtrlPageDown},
    // rxvt.
    {"\033Od", K::CtrlLeft}, {"\033Oc", K::CtrlRight}, {"\033[7^", K::CtrlHome}, {"\033[8^", K::CtrlEnd},
    {"\033[5^", K::CtrlPageUp}, {"\033[6^", K::CtrlPageDown},
    // Home and End in their many spellings (vt220 Find/Select, rxvt, cursor and keypad modes).
    {"\033[1~", K::Home}, {"\033[4~", K::End}, {"\033[7~", K::Home}, {"\033[8~", K::End},
    {"\033OH", K::Home}, {"\033OF", K::End}, {"\033[H", K::Home}, {"\033[F", K::End},
    // Arrows in both cursor-key modes, for terminals whose description names only one.
    {"\033[A", K::Up}, {"\033[B", K::Down}, {"\033[C", K::Right}, {"\033[D", K::Left},
    {"\033OA", K::Up}, {"\033OB", K::Down}, {"\033OC", K::Right}, {"\033OD", K::Left},
    // Shift+TAB as xterm, tmux and screen send it, also where the description has no back-tab.
    {"\033[Z", K::BackTab},
    // The editing block.
    {"\033[2~", K::Insert}, {"\033[3~", K::Delete}, {"\033[5~", K::PageUp}, {"\033[6~", K::PageDown},
    // Function keys: vt100 keypad forms, vt220 forms, and the Linux console's F1 to F5.
    {"\033OP", K::F1}, {"\033OQ", K::F2}, {"\033OR", K::F3}, {"\033OS", K::F4},
    {"\033[11~", K::F1}, {"\033[12~", K::F2}, {"\033[13~", K::F3}, {"\033[14~", K::F4},
    {"\033[15~", K::F5}, {"\033[17~", K::F6}, {"\033[18~", K::F7}, {"\033[19~", K::F8},
    {"\033[20~", K::F9}, {"\033[21~", K::F10}, {"\033[23~", K::F11}, {"\033[24~", K::F12},
}};

constexpr std::array<ExtendedKeyName, 6> kExtendedNames = {{
    {"kLFT5", K::CtrlLeft}, {"kRIT5", K::CtrlRight}, {"kHOM5", K::CtrlHome},
    {"kEND5", K::CtrlEnd}, {"kPRV5", K::CtrlPageUp}, {"kNXT5", K::CtrlPageDown},
}};

struct NamedKey {
  std::string_view name;
  TerminalKey key;
};
constexpr std::array<NamedKey, 31> kCursesNames = {{
    {"KEY_ENTER", K::Enter}, {"KEY_BACKSPACE", K::Backspace}, {"KEY_BTAB", K::BackTab},
    {"KEY_F(1)", K::F1}, {"KEY_F(2)", K::F2}, {"KEY_F(3)", K::F3}, {"KEY_F(4)", K::F4},
    {"KEY_F(5)", K::F5}, {"KEY_F(6)", K::F6}, {"KEY_F(7)", K::F7}, {"KEY_F(8)", K::F8},
    {"KEY_F(9)", K::F9}, {"KEY_F(10)", K::F10}, {"KEY_F(11)", K::F11}, {"KEY_F(12)", K::F12},
    // The keypad's corners (A1 upper left ... C3 lower right) stand for the keys printed on them.
    {"KEY_HOME", K::Home}, {"KEY_FIND", K::Home}, {"KEY_A1", K::Home},
    {"KEY_END", K::End}, {"KEY_SELECT", K::End}, {"KEY_C1", K::End},
    {"KEY_PPAGE", K::PageUp}, {"KEY_A3", K::PageUp}, {"KEY_NPAGE", K::PageDown}, {"KEY_C3", K::PageDown},
    {"KEY_UP", K::Up}, {"KEY_DOWN", K::Down}, {"KEY_LEFT", K::Left}, {"KEY_RIGHT", K::Right},
    {"KEY_IC", K::Insert}, {"KEY_DC", K::Delete},
}};

constexpr std::uint8_t kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;

}  // namespace

std::span<const KeySequence> KnownKeySequences() { return kSequences; }
std::span<const ExtendedKeyName> ExtendedKeyNames() { return kExtendedNames; }

std::optional<TerminalKey> KeyNamed(std::string_view cursesName) {
  for (const auto& named : kCursesNames)
    if (named.name == cursesName) return named.key;
  for (const auto& extended : kExtendedNames)
    if (extended.name == cursesName) return extended.key;
  return std::nullopt;
}

PcKey PcKeyFor(TerminalKey key) {
  const auto index = static_cast<int>(key);
  if (key >= K::F1 && key <= K::F10)
    return {{0, static_cast<std::uint8_t>(scan::F1 + (index - static_cast<int>(K::F1)))}, 0};
  switch (key) {
    case K::Enter: return {keys::Enter, 0};
    case K::Backspace: return {keys::Backspace, 0};
    case K::BackTab: return {keys::ShiftTab, kLeftShift};
    case K::F11: return {{0, scan::F11}, 0};
    case K::F12: return {{0, scan::F12}, 0};
    case K::Home: return {keys::Home, 0};
    case K::Up: return {keys::Up, 0};
    case K::PageUp: return {keys::PageUp, 0};
    case K::Left: return {keys::Left, 0};
    case K::Right: return {keys::Right, 0};
    case K::End: return {keys::End, 0};
    case K::Down: return {keys::Down, 0};
    case K::PageDown: return {keys::PageDown, 0};
    case K::Insert: return {keys::Insert, 0};
    case K::Delete: return {keys::Delete, 0};
    case K::CtrlLeft: return {keys::CtrlLeft, kCtrl};
    case K::CtrlRight: return {keys::CtrlRight, kCtrl};
    case K::CtrlEnd: return {keys::CtrlEnd, kCtrl};
    case K::CtrlPageDown: return {keys::CtrlPageDown, kCtrl};
    case K::CtrlHome: return {keys::CtrlHome, kCtrl};
    case K::CtrlPageUp: return {keys::CtrlPageUp, kCtrl};
    default: break;
  }
  return {};
}

std::optional<PcKey> PcKeyForCharacter(char32_t character) {
  if (character == U'\r' || character == U'\n') return PcKey{keys::Enter, 0};
  if (character == 127) return PcKey{keys::Backspace, 0};
  if (character == 0) return PcKey{{0, 3}, kCtrl};  // Ctrl+2, as the PC gives it
  if (character < 128) {
    const auto code = static_cast<std::uint8_t>(character);
    // Control characters other than those with keys of their own come from Ctrl+letter.
    const bool ctrl = code < 27 && code != 8 && code != 9 && code != 13;
    return PcKey{KeystrokeForCharacter(code), ctrl ? kCtrl : std::uint8_t{0}};
  }
  if (auto code = UnicodeToCp437(character)) return PcKey{{*code, 0}, 0};
  return std::nullopt;
}

std::vector<PcKey> TranslateInputs(std::span<const TerminalInput> inputs) {
  std::vector<PcKey> out;
  const auto isChar = [&](std::size_t i, char32_t c) {
    return i < inputs.size() && inputs[i].kind == TerminalInput::Kind::Character && inputs[i].character == c;
  };
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& input = inputs[i];
    if (input.kind == TerminalInput::Kind::Key) {
      out.push_back(PcKeyFor(input.key));
      continue;
    }
    if (input.kind != TerminalInput::Kind::Character) continue;
    if (input.character == 27 && isChar(i + 1, U'O')) {
      i += 2;  // ESC O and the one character that ends it
      continue;
    }
    if (input.character == 27 && isChar(i + 1, U'[')) {
      i += 2;
      if (isChar(i, U'[')) ++i;  // the Linux console's ESC [ [ A
      // Parameters and intermediates, then the final character.
      while (i < inputs.size() && inputs[i].kind == TerminalInput::Kind::Character &&
             inputs[i].character >= 0x20 && inputs[i].character < 0x40)
        ++i;
      // A key that interrupts the sequence is still taken.
      if (i < inputs.size() && inputs[i].kind != TerminalInput::Kind::Character) --i;
      continue;
    }
    if (input.character == 27 && i + 1 < inputs.size() && inputs[i + 1].kind == TerminalInput::Kind::Character &&
        inputs[i + 1].character > 32 && inputs[i + 1].character < 127) {
      // Alt+key as terminals send it: on the PC a letter's scan code without a character, others nothing.
      const char32_t c = inputs[++i].character;
      if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'))
        out.push_back({{0, KeystrokeForCharacter(static_cast<std::uint8_t>(c)).scan}, kAlt});
      continue;
    }
    if (auto key = PcKeyForCharacter(input.character)) out.push_back(*key);
  }
  return out;
}

}  // namespace tolvex::platform
