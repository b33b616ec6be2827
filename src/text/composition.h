#pragma once
// A letter typed in decomposed form, the letter and then a combining mark (e and U+0301, as macOS pastes
// it), put together as the one character that code page 437 has for the pair (é), as canonical composition
// (NFC) makes it. Only the pairs whose character code page 437 holds are known: any other stays two
// characters, and the mark is refused where it is written.
#include <optional>
#include <string>
#include <string_view>

namespace tolvex::text {

// The character that a letter and the combining mark after it make, when code page 437 holds it.
std::optional<char32_t> Composed(char32_t letter, char32_t mark);
// The characters with each such pair made one; every other character stays as it is.
std::u32string Composed(std::u32string_view characters);

}  // namespace tolvex::text
