/*
 * Walks the text from the front, copying printable ASCII and, where UTF-8 is allowed, whole
 * characters that may be shown, and spells every other byte out as an escape.
 */
#include "text/outside_text.h"

#include <array>

#include "text/utf8.h"

namespace tolvex::text {
namespace {

void Hex(std::string& out, unsigned char byte) {
  static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

bool Hidden(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string Escaped(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      text.remove_prefix(1);
      continue;
    }
    // Without UTF-8 the default result stands, whose kind is Invalid, so a byte from 0x80 up falls
    // through to the escapes.
    const Utf8Character found = utf8 && byte >= 0x80 ? Utf8CharacterAt(text) : Utf8Character{};
    const bool whole = found.kind == Utf8Character::Kind::Complete;
    if (whole && !Hidden(found.character)) {
      out.append(text.substr(0, found.length));
      text.remove_prefix(found.length);
      continue;
    }
    // Every byte of what is not shown as it is.
    const std::size_t bytes = whole ? found.length : 1;
    // A hidden character is escaped whole, U+0085 as \xc2\x85; a broken sequence gives up one
    // byte, and reading starts again at the next.
    for (std::size_t i = 0; i < bytes; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b == 0x1B) out += "\\e";
      else Hex(out, b);
    }
    text.remove_prefix(bytes);
  }
  return out;
}

}  // namespace tolvex::text
