#include "nme/shown_text.h"

#include <cstdint>

#include "text/cp437.h"
#include "text/outside_text.h"
#include "text/utf8.h"

namespace tolvex::nme {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendEscape(std::string& out, std::uint8_t byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

}  // namespace

std::string ShownName(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\\') out += "\\\\";
    else if (byte < 0x20 || byte == 0x7F) AppendEscape(out, byte);
    else if (byte < 0x80) out += c;
    else out += text::Utf8(text::Cp437ToUnicode(byte));
  }
  return out;
}

std::string ShownHostText(std::string_view bytes) { return text::Escaped(bytes, true); }

std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u32string out;
  while (!bytes.empty()) {
    const text::Utf8Character found = text::Utf8CharacterAt(bytes);
    if (found.kind != text::Utf8Character::Kind::Complete) return std::nullopt;
    out += found.character;
    bytes.remove_prefix(found.length);
  }
  return out;
}

}  // namespace tolvex::nme
