/*
 * Maps a character code to a keystroke: keys of their own first, then Ctrl+letter, then printable
 * characters through the key rows.
 */
#include "platform/pc/keystroke.h"

#include <array>
#include <string_view>

namespace tolvex::platform {
namespace {

// Rows of a US PC keyboard: each character with and without Shift, and the key's scan code.
struct KeyRow {
  std::string_view plain;
  std::string_view shifted;
  std::uint8_t firstScan;
};
// Scan codes run without a gap along a row, so a key's place gives its code: h, at index 5, is 30
// + 5 = 35.
constexpr std::array<KeyRow, 4> kRows = {{
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
}};

std::uint8_t ScanOf(char c) {
  for (const auto& row : kRows) {
    if (auto at = row.plain.find(c); at != std::string_view::npos) return static_cast<std::uint8_t>(row.firstScan + at);
    if (auto at = row.shifted.find(c); at != std::string_view::npos)
      return static_cast<std::uint8_t>(row.firstScan + at);
  }
  return 0;
}

}  // namespace

Keystroke KeystrokeForCharacter(std::uint8_t character) {
  // These must come before the Ctrl+letter rule, since 8, 9 and 13 also lie in 1 to 26: 8 would
  // get 35, the H key, instead of 14.
  switch (character) {
    case 8: return {8, scan::Backspace};
    case 9: return {9, scan::Tab};
    case 13: return {13, scan::Enter};
    case 27: return {27, scan::Escape};
    case 32: return {32, scan::Space};
    default: break;
  }
  if (character >= 1 && character <= 26) {
    // Ctrl+letter: the letter's key.
    return {character, ScanOf(static_cast<char>('a' + character - 1))};
  }
  if (character >= 33 && character < 127) return {character, ScanOf(static_cast<char>(character))};
  return {character, 0};
}

}  // namespace tolvex::platform
