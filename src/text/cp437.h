#pragma once
// Code page 437: the glyph of every character code as a Unicode code point, and the way back.
#include <cstdint>
#include <optional>

namespace tolvex::text {

// The Unicode code point of a code page 437 character; code 0 is shown as a blank.
char32_t Cp437ToUnicode(std::uint8_t code);
// The code page 437 character of a typed Unicode character, when code page 437 has it. Besides the exact
// glyphs, the usual look-alikes are taken (for instance Greek beta for 225, the ohm sign for 234).
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);
// A plain-ASCII stand-in for a glyph, for terminals without UTF-8 (line drawing is handled by the front).
char AsciiFallback(std::uint8_t code);

}  // namespace tolvex::text
