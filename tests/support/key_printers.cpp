/*
 * Turns keystrokes and terminal keys into readable text for test failure messages. For a PC
 * keystroke, KeyName tries the character code first and then the scan code, through a table and
 * two helpers that work names out by arithmetic; the PrintTo overloads add the raw codes and the
 * held keys. Terminal keys take a separate path: their modifiers are printed first, then the base
 * key is looked up in a table of its own. A key without a name still prints as numbers, so no
 * failure message is left empty.
 */
#include "support/key_printers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tolvex::testing {
namespace {

using platform::TerminalKey;

// The keys without a character, by the scan code a PC keyboard reports for them.
constexpr std::pair<std::uint8_t, std::string_view> kScanNames[] = {
    {1, "Alt+ESC"},     {14, "Alt+Backspace"}, {15, "Shift+TAB"},
    {28, "Alt+ENTER"},  {71, "Home"},          {72, "Up"},
    {73, "PgUp"},       {75, "Left"},          {76, "Centre"},
    {77, "Right"},      {79, "End"},           {80, "Down"},
    {81, "PgDn"},       {82, "Ins"},           {83, "Del"},
    {115, "Ctrl+Left"}, {116, "Ctrl+Right"},   {117, "Ctrl+End"},
    {118, "Ctrl+PgDn"}, {119, "Ctrl+Home"},    {132, "Ctrl+PgUp"},
    {141, "Ctrl+Up"},   {143, "Ctrl+Centre"},  {145, "Ctrl+Down"},
    {146, "Ctrl+Ins"},  {147, "Ctrl+Del"},     {148, "Ctrl+TAB"},
    {151, "Alt+Home"},  {152, "Alt+Up"},       {153, "Alt+PgUp"},
    {155, "Alt+Left"},  {157, "Alt+Right"},    {159, "Alt+End"},
    {160, "Alt+Down"},  {161, "Alt+PgDn"},     {162, "Alt+Ins"},
    {163, "Alt+Del"},   {165, "Alt+TAB"},      {166, "Alt+keypad ENTER"},
};

// The function keys: F1 to F10 from 59, with Shift, Ctrl and Alt in rows of ten after them; F11 and F12
// from 133 in pairs.
std::string FunctionKeyName(std::uint8_t scan) {
  static constexpr std::string_view kHeld[] = {"", "Shift+", "Ctrl+", "Alt+"};
  if (scan >= 59 && scan < 59 + 40) {
    return std::string(kHeld[(scan - 59) / 10]) + "F" + std::to_string((scan - 59) % 10 + 1);
  }
  // The unshifted pair: 133 - 122 is 11 and 134 - 122 is 12.
  if (scan == 133 || scan == 134) return "F" + std::to_string(scan - 122);
  // Two codes for each held key, counted from 133: 138 lies 5 past it, so 5 / 2 = 2 picks "Ctrl+"
  // and 5 % 2 + 11 = 12 gives "Ctrl+F12".
  if (scan >= 135 && scan <= 140)
    return std::string(kHeld[(scan - 133) / 2]) + "F" + std::to_string((scan - 133) % 2 + 11);
  return "";
}

// Alt with a letter: no character, the letter's scan code, row by row as on the keyboard.
std::string AltLetterName(std::uint8_t scan) {
  static constexpr std::pair<std::uint8_t, std::string_view> kRows[] = {
      {16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};
  // Scan code 32 lies in the row that starts at 30, at index 2, which gives "Alt+D". Codes between
  // the rows, such as 26 to 29, match none and end in the empty string.
  for (const auto& [first, letters] : kRows)
    if (scan >= first && scan < first + letters.size()) return std::string("Alt+") + letters[scan - first];
  return "";
}

// Names of base keys only, since PrintTo writes the modifiers in front. A key missing from this
// table is printed by its number.
constexpr std::pair<TerminalKey, std::string_view> kTerminalKeyNames[] = {
    {TerminalKey::Enter, "Enter"},
    {TerminalKey::Backspace, "Backspace"},
    {TerminalKey::BackTab, "BackTab"},
    {TerminalKey::F1, "F1"},
    {TerminalKey::F2, "F2"},
    {TerminalKey::F3, "F3"},
    {TerminalKey::F4, "F4"},
    {TerminalKey::F5, "F5"},
    {TerminalKey::F6, "F6"},
    {TerminalKey::F7, "F7"},
    {TerminalKey::F8, "F8"},
    {TerminalKey::F9, "F9"},
    {TerminalKey::F10, "F10"},
    {TerminalKey::F11, "F11"},
    {TerminalKey::F12, "F12"},
    {TerminalKey::Home, "Home"},
    {TerminalKey::Up, "Up"},
    {TerminalKey::PageUp, "PageUp"},
    {TerminalKey::Left, "Left"},
    {TerminalKey::Centre, "Centre"},
    {TerminalKey::Right, "Right"},
    {TerminalKey::End, "End"},
    {TerminalKey::Down, "Down"},
    {TerminalKey::PageDown, "PageDown"},
    {TerminalKey::Insert, "Insert"},
    {TerminalKey::Delete, "Delete"},
    {TerminalKey::Keypad0, "Keypad0"},
    {TerminalKey::Keypad1, "Keypad1"},
    {TerminalKey::Keypad2, "Keypad2"},
    {TerminalKey::Keypad3, "Keypad3"},
    {TerminalKey::Keypad4, "Keypad4"},
    {TerminalKey::Keypad5, "Keypad5"},
    {TerminalKey::Keypad6, "Keypad6"},
    {TerminalKey::Keypad7, "Keypad7"},
    {TerminalKey::Keypad8, "Keypad8"},
    {TerminalKey::Keypad9, "Keypad9"},
    {TerminalKey::KeypadPoint, "KeypadPoint"},
    {TerminalKey::KeypadEnter, "KeypadEnter"},
    {TerminalKey::KeypadPlus, "KeypadPlus"},
    {TerminalKey::KeypadMinus, "KeypadMinus"},
    {TerminalKey::KeypadStar, "KeypadStar"},
    {TerminalKey::KeypadSlash, "KeypadSlash"},
    {TerminalKey::KeypadEquals, "KeypadEquals"},
};

// The name a PC keyboard's key goes by ("F10", "Ctrl+PgUp", "'a'"), or "" for a code without one.
std::string KeyName(platform::Keystroke key) {
  // Tested first, because the character and scan codes are not consulted for such a key.
  if (key.outsideCodePage) return "a character outside code page 437";
  const std::uint8_t c = key.character;
  // Only character 0 leaves the switch and goes on to the scan codes; every other value returns a
  // name from here.
  switch (c) {
    case 0: break;
    case 8: return "Backspace";
    case 9: return "TAB";
    case 10: return "Ctrl+ENTER";
    // Both keys give character 13, so the scan code has to tell them apart.
    case 13: return key.scan == 224 ? "keypad ENTER" : "ENTER";
    case 27: return "ESC";
    case 32: return "blank";
    case 127: return "Ctrl+Backspace";
    default:
      // Control codes count from 1 for A, so 3 gives "Ctrl+C". The cases above have already taken
      // 8, 9, 10, 13 and 27, which is why code 8 reads "Backspace" and not "Ctrl+H".
      if (c < 32) return std::string("Ctrl+") + static_cast<char>('A' + c - 1);
      if (c < 127) return std::string("'") + static_cast<char>(c) + "'";
      return "character " + std::to_string(c);
  }
  for (const auto& [scan, name] : kScanNames)
    if (scan == key.scan) return std::string(name);
  if (std::string name = FunctionKeyName(key.scan); !name.empty()) return name;
  return AltLetterName(key.scan);
}

}  // namespace
}  // namespace tolvex::testing

namespace tolvex::platform {

// GoogleTest finds these overloads by argument-dependent lookup, so they have to stay in the
// namespace of the key types.
void PrintTo(const Keystroke& key, std::ostream* out) {
  // Inside tolvex, testing:: means tolvex::testing and not GoogleTest's own namespace.
  const std::string name = testing::KeyName(key);
  *out << (name.empty() ? "" : name + " ") << "{" << int{key.character} << ", " << int{key.scan} << "}";
}

void PrintTo(const PcKey& key, std::ostream* out) {
  PrintTo(key.key, out);
  if (key.shiftState == 0) return;
  *out << " held:";
  // The state is a set of bits, so several names can follow: 0x06 prints " held: Shift Ctrl".
  for (const auto& [bit, name] : {std::pair{0x02, " Shift"}, {0x04, " Ctrl"}, {0x08, " Alt"}})
    if ((key.shiftState & bit) != 0) *out << name;
  // 0x0E is the sum of the three named bits; any bit beyond them makes the raw state follow as a
  // number.
  if ((key.shiftState & ~0x0E) != 0) *out << " and bits " << int{key.shiftState};
}

void PrintTo(TerminalKey key, std::ostream* out) {
  const std::uint16_t held = ModifiersOf(key);
  for (const auto& [bit, name] :
       {std::pair{modifier::Shift, "Shift+"}, {modifier::Alt, "Alt+"}, {modifier::Ctrl, "Ctrl+"}})
    if ((held & bit) != 0) *out << name;
  for (const auto& [each, name] : testing::kTerminalKeyNames) {
    // Compared without modifiers, since those are printed already and the table holds none.
    if (each == BaseKey(key)) {
      *out << name;
      return;
    }
  }
  *out << "key " << static_cast<int>(BaseKey(key));
}

}  // namespace tolvex::platform
