/*
 * Makes text printable on a terminal: printable ASCII passes unchanged, as do valid UTF-8
 * characters when utf8 is set, while controls, stray bytes and the characters Hidden names become
 * visible escapes. Escaped consumes the text from the front, one byte or one whole character a
 * round, and Utf8At decides whether a character starts there.
 */
#include "platform/terminal/outside_text.h"

#include <array>

namespace tolvex::platform {
namespace {

void Hex(std::string& out, unsigned char byte) {
  static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

// The length of the valid UTF-8 character at the start of `text` and its code point; 0 when there is none.
std::size_t Utf8At(std::string_view text, char32_t& codePoint) {
  // The text must not be empty here; the loop condition in Escaped ensures it.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, least = 0x10000;
  if (length == 0 || text.size() < length) return 0;
  char32_t c = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  // The least value for the length refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
  // Surrogates and values past 0x10FFFF are refused too.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  codePoint = c;
  return length;
}

// C1 controls, and the bidirectional embeddings, overrides and isolates, which can reorder the
// text shown around them.
bool Hidden(char32_t c) { return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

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
    char32_t c = 0;
    const std::size_t length = utf8 && byte >= 0x80 ? Utf8At(text, c) : 0;
    if (length > 0 && !Hidden(c)) {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    // Every byte of what is not shown as it is.
    const std::size_t bytes = length > 0 ? length : 1;
    // U+202E, three bytes long, comes out as \xe2\x80\xae; a byte that starts no valid character
    // is escaped alone and reading resumes at the next.
    for (std::size_t i = 0; i < bytes; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b == 0x1B) out += "\\e";
      else Hex(out, b);
    }
    text.remove_prefix(bytes);
  }
  return out;
}

}  // namespace tolvex::platform
