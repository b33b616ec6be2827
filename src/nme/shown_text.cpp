#include "nme/shown_text.h"

#include <cstdint>

#include "platform/pc/cp437.h"

namespace tolvex::nme {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendEscape(std::string& out, std::uint8_t byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The length of the UTF-8 sequence at `at` and its character; 0 when the bytes there are no UTF-8.
std::size_t DecodeOne(std::string_view bytes, std::size_t at, char32_t& out) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  std::size_t length = 0;
  char32_t c = 0;
  char32_t lowest = 0;
  if (lead < 0x80) {
    out = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, lowest = 0x10000;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return length;
}

}  // namespace

std::string ShownName(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\\')
      out += "\\\\";
    else if (byte < 0x20 || byte == 0x7F)
      AppendEscape(out, byte);
    else if (byte < 0x80)
      out += c;
    else
      out += platform::Utf8(platform::Cp437ToUnicode(byte));
  }
  return out;
}

std::string ShownHostText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    const std::size_t length = DecodeOne(bytes, at, c);
    if (length == 0 || IsControl(c)) {
      // A control character is escaped byte by byte, as it came.
      const std::size_t taken = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < taken; ++i) AppendEscape(out, static_cast<std::uint8_t>(bytes[at + i]));
      at += taken;
      continue;
    }
    out.append(bytes.substr(at, length));
    at += length;
  }
  return out;
}

std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u32string out;
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    const std::size_t length = DecodeOne(bytes, at, c);
    if (length == 0) return std::nullopt;
    out += c;
    at += length;
  }
  return out;
}

}  // namespace tolvex::nme
