#include "nme/json_text.h"

#include <cstdint>

#include "text/cp437.h"
#include "text/utf8.h"

namespace tolvex::nme {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

std::string JsonName(std::string_view cp437) {
  std::string out = "\"";
  for (const char c : cp437) {
    // Made unsigned before the comparisons: where char is signed, a byte from 0x80 up would be
    // negative and pass for a control byte.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u00";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 15];
    } else if (byte < 0x80) {
      out += c;
    } else {
      out += text::Utf8(text::Cp437ToUnicode(byte));
    }
  }
  out += '"';
  return out;
}

std::string HexBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 15];
  }
  return out;
}

}  // namespace tolvex::nme
