#pragma once
// The keys a terminal reports, as data, and the PC keystrokes they stand for. Pure data and functions:
// the key decoder (key_decoder.h) turns the terminal's bytes into these.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/pc/keystroke.h"

namespace tolvex::platform {

// Modifiers a terminal reports with a key, kept in the bits above the key itself.
namespace modifier {
inline constexpr std::uint16_t Shift = 0x100, Alt = 0x200, Ctrl = 0x400;
inline constexpr std::uint16_t All = Shift | Alt | Ctrl;
}  // namespace modifier

// A key without a character of its own, with the modifiers held with it (see WithModifiers). The keypad
// keys are those of application keypad mode, each carrying its digit or sign as the PC's keypad does
// with Num Lock on; Centre is the keypad's 5 with Num Lock off.
enum class TerminalKey : std::uint16_t {
  Enter,
  Backspace,
  BackTab,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Home,
  Up,
  PageUp,
  Left,
  Centre,
  Right,
  End,
  Down,
  PageDown,
  Insert,
  Delete,
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadPoint,
  KeypadEnter,
  KeypadPlus,
  KeypadMinus,
  KeypadStar,
  KeypadSlash,
  KeypadEquals,
  // The Ctrl forms the editor has commands for.
  CtrlLeft = modifier::Ctrl | Left,
  CtrlRight = modifier::Ctrl | Right,
  CtrlEnd = modifier::Ctrl | End,
  CtrlPageDown = modifier::Ctrl | PageDown,
  CtrlHome = modifier::Ctrl | Home,
  CtrlPageUp = modifier::Ctrl | PageUp,
};

constexpr TerminalKey WithModifiers(TerminalKey key, std::uint16_t modifiers) {
  return static_cast<TerminalKey>(static_cast<std::uint16_t>(key) | (modifiers & modifier::All));
}
constexpr TerminalKey BaseKey(TerminalKey key) {
  return static_cast<TerminalKey>(static_cast<std::uint16_t>(key) & ~modifier::All);
}
constexpr std::uint16_t ModifiersOf(TerminalKey key) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(key) & modifier::All);
}

// The terminal-description capabilities whose strings are key sequences we take, with their keys. Where
// two name the same sequence, the first one listed stands.
struct TerminfoKey {
  std::string_view name;
  TerminalKey key;
};
std::span<const TerminfoKey> TerminfoKeyNames();

// A PC keystroke with the shift state the PC reports with it (bit 1 left Shift, bit 2 Ctrl, bit 3 Alt).
struct PcKey {
  Keystroke key;
  std::uint8_t shiftState = 0;
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

// The keystroke a PC with an enhanced keyboard reports for the key; none where it reports nothing (the
// keypad's digits with Alt, which the PC takes for a character code being typed).
std::optional<PcKey> PcKeyFor(TerminalKey key);
// A typed character: ASCII and control characters as a PC keyboard gives them (line feed and DEL as
// Enter and Backspace), others as their code page 437 code with scan code 0, the glyphs of control codes
// included (the smiley gives 1, the house 127). A character the code page lacks, or holds only as the glyph
// of the code of Backspace, ENTER or ESC (the bullet in a square 8, the note 13, the arrow 27, which would
// otherwise erase, end or cancel), is the keystroke outside the code page (kOutsideCodePage).
PcKey PcKeyForCharacter(char32_t character);
inline constexpr Keystroke kOutsideCodePage{0, 0, true};
// A typed character with Alt held (ESC before it): what the PC reports for Alt and that character's key;
// none for keys that have no Alt form there (Alt with a control character or a character without a key).
std::optional<PcKey> AltKeyForCharacter(char32_t character);

}  // namespace tolvex::platform
