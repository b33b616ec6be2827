#pragma once
// UTF-8, the one way it is read and written here: the terminal's input, the names an operator types for
// nme, and outside text shown on a terminal all take characters by this rule.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tolvex::text {

// UTF-8 of a code point.
std::string Utf8(char32_t codePoint);

// What stands at the start of some bytes: a whole character, the start of one that needs more bytes, or
// bytes that begin no character. Only well-formed UTF-8 counts: no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
struct Utf8Character {
  enum class Kind : std::uint8_t { Complete, Incomplete, Invalid };
  Kind kind = Kind::Invalid;
  // Complete: the character's bytes. Incomplete: every byte there is. Invalid: the bytes that cannot be
  // part of a character (at least 1); the byte after them may begin one.
  std::size_t length = 1;
  char32_t character = 0;
};
// `bytes` must not be empty.
Utf8Character Utf8CharacterAt(std::span<const std::uint8_t> bytes);
inline Utf8Character Utf8CharacterAt(std::string_view bytes) {
  return Utf8CharacterAt({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace tolvex::text
