#include "nme/shown_text.h"

#include <cstdint>

#include "platform/pc/cp437.h"
#include "platform/pc/outside_text.h"
#include "platform/pc/utf8.h"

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

std::string ShownHostText(std::string_view bytes) { return platform::Escaped(bytes, true); }

std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u32string out;
  while (!bytes.empty()) {
    const platform::Utf8Character found = platform::Utf8CharacterAt(bytes);
    if (found.kind != platform::Utf8Character::Kind::Complete) return std::nullopt;
    out += found.character;
    bytes.remove_prefix(found.length);
  }
  return out;
}

}  // namespace tolvex::nme
