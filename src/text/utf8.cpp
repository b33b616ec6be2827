/*
 * Writes a code point as one to four UTF-8 bytes, and reads one character off the front of some
 * bytes. The reader takes the length from the lead byte, then checks and adds the following bytes
 * one at a time, so its result also tells how far the bytes were good.
 */
#include "text/utf8.h"

namespace tolvex::text {

std::string Utf8(char32_t codePoint) {
  std::string out;
  const auto cp = static_cast<std::uint32_t>(codePoint);
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00FC gives C3 BC: the upper bits, 3, go into the lead byte and the low six, 3C, into the
    // next.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

Utf8Character Utf8CharacterAt(std::span<const std::uint8_t> bytes) {
  using Kind = Utf8Character::Kind;
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {Kind::Complete, 1, lead};
  std::size_t length = 0;
  char32_t character = 0;
  // C0 and C1 are left out because they could begin only overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07u;
  } else {
    return {Kind::Invalid, 1, 0};  // a continuation byte, or a lead byte no character begins with
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {Kind::Incomplete, i, 0};
    // The second byte's range also rules out overlong forms, surrogates and code points beyond U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // The length leaves the offending byte out, since it may begin a character itself: E2 41 is
    // invalid with length 1, and 41 can be read next.
    if (bytes[i] < low || bytes[i] > high) return {Kind::Invalid, i, 0};
    character = character << 6 | (bytes[i] & 0x3Fu);
  }
  return {Kind::Complete, length, character};
}

}  // namespace tolvex::text
