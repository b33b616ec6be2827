#pragma once
// What the terminal hands over, turned into PC keystrokes. Pure data and functions: the curses side only
// names what arrived (a curses key name, a character or a sequence of our own) and calls these.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pc/keystroke.h"

namespace tolvex::platform {

// The keys without a character of their own that the terminal can report.
enum class TerminalKey : std::uint8_t {
  Enter, Backspace, BackTab,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
  CtrlLeft, CtrlRight, CtrlEnd, CtrlPageDown, CtrlHome, CtrlPageUp,
};

// Escape sequences that terminals send for keys, taught to curses where its terminal description lacks
// them (the Ctrl forms above all, which few descriptions carry).
struct KeySequence {
  std::string_view sequence;
  TerminalKey key;
};
std::span<const KeySequence> KnownKeySequences();

// Extended terminal-description names of the Ctrl forms (kLFT5 ...), present in some descriptions.
struct ExtendedKeyName {
  std::string_view name;
  TerminalKey key;
};
std::span<const ExtendedKeyName> ExtendedKeyNames();

// The key that curses names so ("KEY_LEFT", "KEY_F(1)", "kLFT5"); none for keys we do not take.
std::optional<TerminalKey> KeyNamed(std::string_view cursesName);

// A PC keystroke with the shift state the PC reports with it (bit 1 left Shift, bit 2 Ctrl, bit 3 Alt).
struct PcKey {
  Keystroke key;
  std::uint8_t shiftState = 0;
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

PcKey PcKeyFor(TerminalKey key);
// A typed character: ASCII and control characters as a PC keyboard gives them (line feed and DEL as
// Enter and Backspace), others as their code page 437 code with scan code 0, none when the code page
// lacks the character.
std::optional<PcKey> PcKeyForCharacter(char32_t character);

// One input as curses delivered it: a typed character or a key.
struct TerminalInput {
  enum class Kind : std::uint8_t { Character, Key, Ignored } kind = Kind::Ignored;
  char32_t character = 0;
  TerminalKey key = TerminalKey::Enter;
  static TerminalInput Typed(char32_t c) { return {Kind::Character, c, TerminalKey::Enter}; }
  static TerminalInput Pressed(TerminalKey k) { return {Kind::Key, 0, k}; }
};

// Everything that arrived in one read, in order. An escape sequence that curses did not know arrives as
// ESC and the characters after it in the same read; it is dropped whole, since its ESC would otherwise
// reach the program as the ESC key and end the edit. ESC with one printable character is Alt+key.
std::vector<PcKey> TranslateInputs(std::span<const TerminalInput> inputs);

}  // namespace tolvex::platform
