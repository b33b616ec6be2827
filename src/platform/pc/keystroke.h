#pragma once
// A PC keystroke as the BIOS hands it over: a character code (0 for keys without one) and a scan code.
#include <cstdint>
#include <optional>

namespace tolvex::platform {

struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  // A character typed on a keyboard wider than the PC's that code page 437 has no code for: no character
  // and no scan code, so that only what takes typed text (and refuses it) notices it.
  bool outsideCodePage = false;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Character codes of the keys that have one of their own.
namespace character {
inline constexpr std::uint8_t None = 0, Backspace = 8, Tab = 9, Enter = 13, Escape = 27;
}  // namespace character

// Scan codes of the keys the program reacts to (the front's table holds every code a PC keyboard reports).
namespace scan {
inline constexpr std::uint8_t Escape = 1, Backspace = 14, Tab = 15, Enter = 28, Space = 57;
inline constexpr std::uint8_t F1 = 59, F10 = 68, F11 = 133, F12 = 134;
inline constexpr std::uint8_t Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                              PageDown = 81, Insert = 82, Delete = 83;
inline constexpr std::uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPageDown = 118, CtrlHome = 119,
                              CtrlPageUp = 132;
}  // namespace scan

// The keystroke a US PC keyboard gives for a typed code page 437 character: letters, digits and
// punctuation carry their key's scan code, control characters that of their Ctrl+letter, and
// characters without a key of their own (accented letters, typed as Alt+digits on the PC) scan code 0.
Keystroke KeystrokeForCharacter(std::uint8_t character);

}  // namespace tolvex::platform
